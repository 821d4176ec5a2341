// The page: the case form, the run and its report, the sweep and the optimiser, on the engine
// through sepflash.js. The form's fields and every figure shown, with its label, unit and
// decimals, are the rows of the library's schema (sepflash.schema), in field units; every value
// is the engine's, through the library's formatter in the report's editing; every warning is the
// program's line, under the meaning of its code.
(function () {
  'use strict';

  const $ = (id) => document.getElementById(id);
  const form = $('case-form');
  const stageBody = $('stage-fields').tBodies[0];
  let sepflash = null;
  let fileName = 'case.case';
  // The line a case file answered the number of separators with (case-form.js).
  let stageCountLine = null;
  let lastRun = null;
  let lastAnswers = null;  // the answers of the results shown
  let lastOptions = {};  // the figures they were run with
  let optimum = null;
  let lastSweep = null;  // the sweep shown, for its CSV
  // Until the user types or opens a case, the empty form is no case of theirs: what the program
  // would say of it is no news.
  let touched = false;
  // The mole fractions as the program reads the form, for the composition's actions: each
  // field's input and value.
  let fractionsRead = [];

  let schema = null;
  let layout = null;  // the form's questions (case-form.js)
  // The units the page shows: the method's own.
  const UNITS = 'field';
  // The figures a sweep plots, in the order of its plots.
  const PLOTTED = ['stock_tank_oil_gravity', 'oil_formation_volume_factor', 'gas_oil_ratio'];

  const unitOf = (row) => row.units[UNITS];
  const fieldId = (row) => `field-${row.name}`;
  // A value for people: the row's decimals, in the report's editing, "-" where there is none.
  const shownValue = (value, row, decimals = row.decimals) => sepflash.formatValue(
    typeof value === 'boolean' ? Number(value) : value, row.kind, 0, decimals);
  const figureRow = (name) => schema.caseFigures.find((row) => row.name === name);
  // A stage field's label names its stage ("Stage 1 pressure"); its column, the field alone.
  const columnLabel = (row) => {
    const text = row.label.replace(/^Stage \d+ /, '');
    return text.charAt(0).toUpperCase() + text.slice(1);
  };

  function prepareInput(input) {
    input.type = 'text';
    input.inputMode = 'decimal';
    input.autocomplete = 'off';
    input.spellcheck = false;
  }

  function cell(row, content, header = false) {
    const c = document.createElement(header ? 'th' : 'td');
    if (header) {
      c.scope = 'row';
    }
    if (content instanceof Node) {
      c.appendChild(content);
    } else {
      c.textContent = content;
    }
    row.appendChild(c);
    return c;
  }

  // --- the form's fields -------------------------------------------------------------------------

  function unit(text) {
    const span = document.createElement('span');
    span.className = 'unit';
    span.textContent = text;
    return span;
  }

  function fieldInput(row, value = '') {
    const input = document.createElement('input');
    input.id = fieldId(row);
    prepareInput(input);
    input.value = value;
    input.title = row.description;
    return input;
  }

  function labelFor(input, text) {
    const label = document.createElement('label');
    label.htmlFor = input.id;
    label.textContent = text;
    return label;
  }

  function withUnit(input, row) {
    const wrap = document.createElement('span');
    wrap.append(input, unit(unitOf(row)));
    return wrap;
  }

  // The fields of the case's rows: the mole fractions in their table, the rows before the
  // number of stages beside them, the stages' in the stage table, the rows after the stages
  // with the conditions.
  function buildForm() {
    const countAt = schema.caseFields.indexOf(layout.countField);
    const fractions = $('fractions').tBodies[0];
    const summed = [];
    schema.caseFields.forEach((row, at) => {
      if (row.stage > 0 || row === layout.countField) {
        return;
      }
      const input = fieldInput(row);
      input.dataset.field = row.javascript;
      if (row.index >= 0) {
        input.dataset.index = String(row.index);
      }
      if (row.quantity === 'moleFraction') {
        const tr = fractions.insertRow();
        cell(tr, labelFor(input, row.label), true);
        cell(tr, withUnit(input, row));
        summed.push(input.id);
      } else {
        $(at < countAt ? 'fluid-fields' : 'condition-fields')
          .append(labelFor(input, row.label), withUnit(input, row));
      }
    });
    $('fraction-sum').setAttribute('for', summed.join(' '));
    const head = $('stage-fields').tHead.rows[0];
    for (const row of layout.stageFields) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.append(columnLabel(row), document.createElement('br'), unit(unitOf(row)));
      head.insertBefore(th, head.lastElementChild);
    }
    const units = schema.unitSystems.find((system) => system.name === UNITS).units;
    document.querySelectorAll('[data-quantity]').forEach((span) => {
      span.textContent = units[span.dataset.quantity];
    });
  }

  // The row of a stage field for stage n (from 1).
  const stageRow = (field, n) => schema.caseFields.find(
    (row) => row.stage === n && row.javascript === field.javascript);

  // A stage row; one added by Add stage is marked as needing its values until they are typed,
  // since an empty field reads as 0 psia, which no separator can hold.
  function addStageRow(values = layout.emptyStage(), added = false) {
    const n = stageBody.rows.length + 1;
    const row = stageBody.insertRow();
    if (added) {
      row.dataset.added = 'true';
    }
    cell(row, String(n), true);
    for (const field of layout.stageFields) {
      const own = stageRow(field, n);
      const input = fieldInput(own, values[field.javascript]);
      input.dataset.stageField = field.javascript;
      input.setAttribute('aria-label', `${own.label}, ${unitOf(own)}`);
      if (added) {
        input.placeholder = 'needed';
      }
      cell(row, input);
    }
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'remove';
    remove.textContent = '\u2715';
    remove.title = `Remove stage ${n}`;
    remove.setAttribute('aria-label', `Remove stage ${n}`);
    remove.addEventListener('click', () => removeStageRow(row));
    cell(row, remove);
  }

  function stageValues() {
    return Array.from(stageBody.rows, (row) => Object.fromEntries(
      Array.from(row.querySelectorAll('input[data-stage-field]'),
        (input) => [input.dataset.stageField, input.value])));
  }

  const addedRows = () => Array.from(stageBody.rows, (row) => row.dataset.added === 'true');

  function setStageRows(stages, added = []) {
    stageBody.replaceChildren();
    stages.forEach((s, i) => addStageRow(s, !!added[i]));
    stagesChanged();
  }

  function removeStageRow(row) {
    const index = row.sectionRowIndex;
    const stages = stageValues();
    const added = addedRows();
    stages.splice(index, 1);
    added.splice(index, 1);
    setStageRows(stages, added);
    // Keep the keyboard where it was: on the next row's button, or on Add stage.
    const next = stageBody.rows[Math.min(index, stageBody.rows.length - 1)];
    (next ? next.querySelector('button') : $('add-stage')).focus();
    update();
  }

  function stagesChanged() {
    const count = stageBody.rows.length;
    const max = sepflash ? sepflash.MAX_STAGES : 10;
    $('add-stage').disabled = count >= max;
    $('stage-count').textContent = `${count} of at most ${max} stages`;
    const select = $('sweep-stage');
    const chosen = select.value;
    select.replaceChildren();
    const group = $('optimise-stages');
    const checked = new Set(Array.from(group.querySelectorAll('input:checked'), (c) => c.value));
    const fresh = group.childElementCount === 0 || group.childElementCount !== count;
    group.replaceChildren();
    for (let s = 1; s <= count; ++s) {
      select.add(new Option(`Stage ${s}`, String(s), false, String(s) === chosen));
      const label = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.value = String(s);
      // By default every stage but the last, whose pressure the stock tank holds.
      box.checked = fresh ? s < count : checked.has(String(s));
      label.append(box, ` ${s}`);
      group.appendChild(label);
    }
  }

  function fields() {
    const f = layout.emptyFields();
    document.querySelectorAll('#case-form input[data-field]').forEach((input) => {
      if (input.dataset.index !== undefined) {
        f[input.dataset.field][Number(input.dataset.index)] = input.value;
      } else {
        f[input.dataset.field] = input.value;
      }
    });
    f.stages = stageValues();
    f.stageCountLine = stageCountLine;
    return f;
  }

  function setFields(f) {
    document.querySelectorAll('#case-form input[data-field]').forEach((input) => {
      input.value = input.dataset.index !== undefined
        ? f[input.dataset.field][Number(input.dataset.index)] : f[input.dataset.field];
    });
    stageCountLine = f.stageCountLine;
    setStageRows(f.stages);
  }

  function inputOf(question) {
    if (!question) {
      return null;
    }
    return question === layout.countField ? $('add-stage') : $(fieldId(question));
  }

  // --- what the program makes of the form, as it is typed ----------------------------------------

  function meaningOf(code) {
    const known = schema.warningCodes.find((row) => row.code === code);
    const text = known ? known.meaning : 'other warnings';
    return text.charAt(0).toUpperCase() + text.slice(1);
  }

  // The warnings as the program writes them, grouped by their code in the order each code first
  // arises, the code's meaning heading its group: after the note of an error, if there is one.
  function showWarnings(list, warnings, note = null) {
    list.replaceChildren();
    if (note) {
      const li = document.createElement('li');
      li.className = 'note';
      li.textContent = note;
      list.appendChild(li);
    }
    const groups = new Map();
    for (const warning of warnings) {
      if (!groups.has(warning.code)) {
        groups.set(warning.code, []);
      }
      groups.get(warning.code).push(warning);
    }
    for (const [code, group] of groups) {
      const lines = sepflash.diagnostics({ error: null, warnings: group });
      if (lines.length === 0) {
        continue;
      }
      const li = document.createElement('li');
      li.className = 'warning-group';
      li.dataset.code = code || '';
      const heading = document.createElement('span');
      heading.className = 'meaning';
      heading.textContent = meaningOf(code);
      heading.title = code || '';
      const items = document.createElement('ul');
      for (const line of lines) {
        const item = document.createElement('li');
        item.textContent = line;
        items.appendChild(item);
      }
      li.append(heading, items);
      list.appendChild(li);
    }
    return list.childElementCount;
  }

  function update() {
    if (!sepflash) {
      return null;
    }
    const f = fields();
    const answers = layout.answersOf(f);
    document.querySelectorAll('#case-form input').forEach((input) => {
      input.removeAttribute('aria-invalid');
      input.classList.remove('empty');
    });
    for (const question of answers.empty) {
      const input = inputOf(question);
      if (input) {
        input.classList.add('empty');
      }
    }
    const read = sepflash.answerRecords(answers.text);
    const asked = layout.questions(f.stages.length);
    fractionsRead = read.records.flatMap((record, i) => (asked[i].quantity === 'moleFraction'
      ? [{ input: inputOf(asked[i]), value: Number(record.value) }] : []));
    const sum = fractionsRead.reduce((total, fraction) => total + fraction.value, 0);
    const reading = $('live-reading');
    reading.replaceChildren();
    reading.className = '';
    let warnings = [];
    if (!touched) {
      reading.textContent = 'Type a case, open a case file or take the worked example.';
    } else if (read.error) {
      const input = inputOf(layout.questionOfLine(f, read.error.line));
      if (input && input.tagName === 'INPUT') {
        input.setAttribute('aria-invalid', 'true');
      }
      reading.className = 'reading-error';
      reading.textContent = `The program would stop here with "${read.error.message}" `
        + `(code ${read.error.code}): ${read.error.context}.`;
    } else {
      const fluid = sepflash.readCase(answers.text);
      warnings = fluid.readerWarnings.concat(sepflash.caseWarnings(fluid));
      if (answers.empty.length) {
        const count = answers.empty.length;
        reading.textContent = `${count} empty field${count > 1 ? 's' : ''}: answered with no `
          + 'value (a comma), each stays 0.';
      } else if (warnings.length === 0) {
        reading.textContent = 'No warnings: the program reads the case as it stands.';
      }
    }
    showWarnings($('live-warnings'), warnings);
    // A composition in percent, or one that does not add up to 1: an action that mends it,
    // which edits the form only when clicked.
    const percent = warnings.some((w) => w.code === 'percent-composition');
    const off = warnings.some((w) => w.code === 'mole-fraction-sum');
    $('composition-actions').hidden = !(percent || off);
    $('divide-by-100').hidden = !percent;
    $('normalise').hidden = percent || !off;
    $('stale').hidden = lastAnswers === null || lastAnswers === answers.text;
    const output = $('fraction-sum');
    output.textContent = sum.toFixed(4);
    output.classList.toggle('off', warnings.some((w) => w.subject === 'composition'));
    return answers;
  }

  // --- the run -----------------------------------------------------------------------------------

  // The codes whose warnings say that the case's figures mean nothing.
  const voidingCodes = () => new Set(schema.warningCodes.filter((c) => c.voidsFigures)
    .map((c) => c.code));

  function showRun(e) {
    $('results-empty').hidden = true;
    $('results-body').hidden = false;
    const fatal = !!e.error;
    $('fatal').hidden = !fatal;
    $('answers-block').hidden = fatal;
    $('stages-block').hidden = fatal;
    lastRun = fatal ? null : { case: e.case, result: e.result };
    // Figures that mean nothing are shown as such: the warning first, the figures dimmed.
    const voiding = voidingCodes();
    const voids = fatal ? [] : e.warnings.filter((w) => voiding.has(w.code));
    $('meaningless').hidden = voids.length === 0;
    showWarnings($('meaningless-warnings'), voids);
    for (const id of ['answers-block', 'stages-block']) {
      $(id).classList.toggle('void', voids.length > 0);
    }
    if (fatal) {
      // The report as the console shows it: a line end, then its two lines.
      $('error-report').textContent = e.error.report.replace(/\r\n/g, '\n').replace(/^\n/, '');
    } else {
      showFigures($('answers').tBodies[0], e.result, 'figure-');
      showStages(e.result);
      showCompositions(e.case, e.result);
      showStageCompositions(e.result);
    }
    const note = e.error && e.error.context
      ? sepflash.diagnostics({ error: e.error, warnings: [] })[0] : null;
    $('warnings-block').hidden = showWarnings($('run-warnings'), e.warnings, note) === 0;
  }

  // The case figures the result holds, a row each: label, value and unit.
  function showFigures(body, result, idPrefix = null) {
    body.replaceChildren();
    for (const row of schema.caseFigures) {
      if (!(row.name in result.figures)) {
        continue;
      }
      const tr = body.insertRow();
      cell(tr, row.label, true);
      const value = cell(tr, shownValue(result[row.javascript], row));
      if (idPrefix) {
        value.id = idPrefix + row.name;
      }
      cell(tr, unitOf(row)).className = 'unit';
    }
  }

  // A table's head: its first column's, then a column each of the rows given.
  function tableHead(table, first, columns) {
    const head = table.tHead.rows[0];
    head.replaceChildren();
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = first;
    head.appendChild(th);
    for (const { text, title, unitText } of columns) {
      const column = document.createElement('th');
      column.scope = 'col';
      column.textContent = text;
      if (title) {
        column.title = title;
      }
      if (unitText) {
        column.append(document.createElement('br'), unit(unitText));
      }
      head.appendChild(column);
    }
  }

  // Each stage's figures that the result holds, a column each, headed short.
  function showStages(r) {
    const held = schema.stageFigures.filter((row) => (r.stages.length
      ? row.name in r.stages[0].figures : row.ask < 0));
    tableHead($('stage-table'), 'Stage', held.map((row) => ({
      text: row.heading || row.label, title: row.label, unitText: unitOf(row),
    })));
    const body = $('stage-table').tBodies[0];
    body.replaceChildren();
    r.stages.forEach((s, i) => {
      const tr = body.insertRow();
      cell(tr, String(i + 1), true);
      for (const row of held) {
        cell(tr, shownValue(s[row.javascript], row));
      }
    });
  }

  // The reservoir fluid's mole fractions and the result's compositions, a row a component, with
  // the decimals of the compositions' rows.
  function showCompositions(fluid, r) {
    const fractions = schema.caseFields.filter((row) => row.quantity === 'moleFraction');
    const decimals = Math.max(...schema.trainCompositions.map((row) => row.decimals));
    tableHead($('compositions'), 'Component', [{ text: 'Reservoir fluid' },
      ...schema.trainCompositions.map((row) => ({
        text: row.label, title: row.description,
      }))]);
    const body = $('compositions').tBodies[0];
    body.replaceChildren();
    for (const row of fractions) {
      const tr = body.insertRow();
      cell(tr, row.label, true);
      const values = [fluid[row.javascript][row.index],
        ...schema.trainCompositions.map((composition) => r[composition.javascript][row.index])];
      for (const value of values) {
        cell(tr, shownValue(value, row, decimals));
      }
    }
  }

  // The figures Run may ask for beyond the report's: a box each, from the figure table's words.
  const askedRows = () => schema.caseFigures.filter((row) => row.ask >= 0 && row.option);
  const camelCase = (word) => word.replace(/_([a-z])/g, (_, c) => c.toUpperCase());

  function buildRunFigures() {
    const group = $('run-figures');
    for (const row of askedRows()) {
      const label = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.id = `ask-${row.option}`;
      label.append(box, ` ${row.label}`);
      group.appendChild(label);
    }
  }

  // The options of Run: the figures beyond the report's that are ticked.
  const runOptions = () => Object.fromEntries(askedRows().map(
    (row) => [camelCase(row.option), $(`ask-${row.option}`).checked]));

  // A stage that Add stage started and whose values are not all typed: the program would read
  // its empty fields as 0.
  function stageNeedingValues() {
    for (const row of stageBody.rows) {
      if (row.dataset.added === 'true') {
        const empty = Array.from(row.querySelectorAll('input[data-stage-field]'))
          .find((input) => input.value.trim() === '');
        if (empty) {
          return { n: row.sectionRowIndex + 1, input: empty };
        }
      }
    }
    return null;
  }

  // Each stage's liquid and vapour, a column each, and as stacked bars beside the table.
  function showStageCompositions(r) {
    const fractions = schema.caseFields.filter((row) => row.quantity === 'moleFraction');
    const decimals = Math.max(...schema.stageCompositions.map((row) => row.decimals));
    const columns = r.stages.flatMap((stage, s) => schema.stageCompositions.map((row) => ({
      text: `Stage ${s + 1} ${row.label.toLowerCase()}`, title: row.description,
      values: stage[row.javascript],
    })));
    tableHead($('stage-compositions'), 'Component', columns);
    const body = $('stage-compositions').tBodies[0];
    body.replaceChildren();
    for (const row of fractions) {
      const tr = body.insertRow();
      cell(tr, row.label, true);
      for (const column of columns) {
        cell(tr, shownValue(column.values[row.index], row, decimals));
      }
    }
    const bars = $('composition-bars');
    bars.replaceChildren();
    for (const column of columns) {
      const line = document.createElement('div');
      line.className = 'bar-line';
      const name = document.createElement('span');
      name.className = 'bar-name';
      name.textContent = column.text;
      const bar = document.createElement('span');
      bar.className = 'bar';
      fractions.forEach((row, k) => {
        const part = document.createElement('span');
        part.className = `part c${k}`;
        part.style.width = `${Math.max(0, Math.min(1, column.values[row.index])) * 100}%`;
        part.title = `${row.label} ${shownValue(column.values[row.index], row, decimals)}`;
        bar.appendChild(part);
      });
      line.append(name, bar);
      bars.appendChild(line);
    }
    const legend = document.createElement('p');
    legend.className = 'bar-legend';
    fractions.forEach((row, k) => {
      const key = document.createElement('span');
      key.className = `key c${k}`;
      legend.append(key, ` ${row.label} `);
    });
    bars.appendChild(legend);
  }

  function run() {
    touched = true;
    const answers = update();
    if (!answers) {
      return;
    }
    const needing = stageNeedingValues();
    if (needing) {
      $('run-message').textContent = `Stage ${needing.n} needs its pressure and temperature `
        + 'before the case can run (an empty field would be read as 0).';
      needing.input.focus();
      return;
    }
    $('run-message').textContent = '';
    lastAnswers = answers.text;
    lastOptions = runOptions();
    $('stale').hidden = true;
    showRun(sepflash.evaluate(answers.text, lastOptions));
    $('results').focus();
  }

  // The composition's actions: the fractions divided by 100, or by their sum, each field
  // edited as a person would type it.
  // A plain decimal typed in a field, divided by 100 by moving its point: "36.47" gives
  // "0.3647", not the decimal of a division of the single it reads as. Null for another form.
  function dividedBy100(text) {
    const typed = /^\s*([+-]?)(\d*)(?:\.(\d*))?\s*$/.exec(text);
    if (!typed || !(typed[2] || typed[3])) {
      return null;
    }
    const whole = (typed[2] || '').padStart(2, '0');
    const integer = whole.slice(0, -2).replace(/^0+(?=\d)/, '') || '0';
    const fraction = (whole.slice(-2) + (typed[3] || '')).replace(/0+$/, '');
    return typed[1] + integer + (fraction ? `.${fraction}` : '');
  }

  function scaledText(input, value, divisor) {
    const moved = divisor === 100 ? dividedBy100(input.value) : null;
    return moved ?? String(Number((value / divisor).toPrecision(6)));
  }

  function scaleFractions(divisor, said) {
    for (const { input, value } of fractionsRead) {
      if (input) {
        input.value = scaledText(input, value, divisor);
      }
    }
    update();
    const sum = fractionsRead.reduce((total, fraction) => total + fraction.value, 0);
    $('composition-done').textContent = `${said}: they add up to ${sum.toFixed(4)} now.`;
  }

  function download(name, bytes, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // --- case files --------------------------------------------------------------------------------

  // A case file the program reads fills the form, a field its answer line, so that Save gives
  // back a file the program reads as the same case. One the program refuses (an answer it
  // cannot read, more stages than it takes, answers that end too soon) is not opened: the form
  // stays as it was, and the page says what the program would.
  function openBytes(bytes, name) {
    const read = sepflash.answerRecords(bytes);
    const status = $('file-name');
    if (read.error) {
      status.className = 'file-name reading-error';
      const where = read.error.line > 0
        ? ` at line ${read.error.line}${read.error.text !== null ? ` ("${read.error.text}")` : ''}`
        : '';
      status.textContent = `${name} was not opened: the program stops${where} with error `
        + `${read.error.code}, "${read.error.message}"${read.error.context
          ? ` (${read.error.context})` : ''}. The form is as it was.`;
      return;
    }
    touched = true;
    setFields(layout.fieldsOf(read.records, read.error));
    fileName = name;
    status.className = 'file-name';
    status.textContent = `Opened ${name}`;
    $('composition-done').textContent = '';
    update();
  }

  function openFile(file) {
    file.arrayBuffer().then((buffer) => openBytes(new Uint8Array(buffer), file.name))
      .catch((error) => {
        $('file-name').textContent = `${file.name} cannot be read: ${error.message}`;
      });
  }

  // The file names of the downloads, after the case file's.
  const baseName = () => fileName.replace(/\.[^.]*$/, '') || 'case';

  function downloadRows(part) {
    if (lastAnswers !== null) {
      const rows = sepflash.caseRows(lastAnswers, fileName, lastOptions);
      download(part === 'csv' ? `${baseName()}.csv` : `${baseName()}-stages.csv`, rows[part],
        'text/csv');
    }
  }

  function save() {
    const answers = update();
    if (answers) {
      download(fileName, answers.text, 'text/plain');
    }
  }

  // --- the sweep ---------------------------------------------------------------------------------

  function optionalNumber(id, what) {
    const text = $(id).value.trim();
    if (text === '') {
      return null;
    }
    const value = Number(text);
    if (!Number.isFinite(value)) {
      throw new RangeError(`${what} "${text}" is not a number`);
    }
    return value;
  }

  function caseOfForm() {
    const answers = update();
    return sepflash.readCase(answers.text);
  }

  // The swept stage's field, and its title: "Stage 1 pressure, psia".
  const sweptField = (stage) => schema.caseFields.find((row) => row.stage === stage
    && row.quantity === 'pressure');
  const titleOf = (row) => (unitOf(row) ? `${row.label}, ${unitOf(row)}` : row.label);

  function figureTable(points, stage, plotted) {
    const details = document.createElement('details');
    const summary = document.createElement('summary');
    summary.textContent = 'The points as a table';
    const table = document.createElement('table');
    table.className = 'figures';
    const head = table.createTHead().insertRow();
    for (const title of [titleOf(sweptField(stage)), ...plotted.map(titleOf)]) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = title;
      head.appendChild(th);
    }
    const body = table.createTBody();
    for (const p of points) {
      const row = body.insertRow();
      cell(row, sepflash.shortest(p.stageValues[0]), true);
      if (p.result) {
        for (const figure of plotted) {
          cell(row, shownValue(p.result[figure.javascript], figure));
        }
      } else {
        cell(row, p.error.message).colSpan = plotted.length;
      }
    }
    details.append(summary, table);
    return details;
  }

  function sweep() {
    const message = $('sweep-message');
    const plot = $('sweep-plot');
    plot.replaceChildren();
    lastSweep = null;
    $('download-sweep').disabled = true;
    $('sweep-warnings').replaceChildren();
    try {
      const fluid = caseOfForm();
      const stage = Number($('sweep-stage').value);
      if (!stage) {
        throw new RangeError('the case has no stage to sweep');
      }
      const count = Number($('sweep-points').value.trim());
      if (!Number.isInteger(count) || count < 2 || count > 2000) {
        throw new RangeError('the points of a sweep in the page are 2 to 2000');
      }
      const started = performance.now();
      const points = sepflash.sweep(fluid, stage, optionalNumber('sweep-from', 'From'),
        optionalNumber('sweep-to', 'To'), count, {
          words: { stage: 'Stage ', start: labelOf('sweep-from'), stop: labelOf('sweep-to') },
        });
      const took = performance.now() - started;
      const faults = points.filter((p) => p.error).length;
      const field = sweptField(stage);
      const x = titleOf(field);
      const format = (v) => sepflash.shortest(v);
      const plotted = PLOTTED.map(figureRow);
      // The library's plot, the bytes sepflash-sweep --svg writes.
      const svg = new DOMParser().parseFromString(points.svg(), 'image/svg+xml').documentElement;
      svg.setAttribute('role', 'img');
      svg.setAttribute('aria-label', `${plotted.map((row) => row.label).join(', ')} against `
        + `${x}; the highest gravity and the lowest formation volume factor marked`);
      plot.appendChild(document.importNode(svg, true));
      plot.appendChild(figureTable(points, stage, plotted));
      lastSweep = points;
      $('download-sweep').disabled = false;
      showWarnings($('sweep-warnings'), points.warnings);
      const first = points[0].stageValues[0];
      const last = points[points.length - 1].stageValues[0];
      message.textContent = `${points.length} points of stage ${stage} from ${format(first)} to `
        + `${format(last)} ${unitOf(field)} in ${took.toFixed(0)} ms`
        + (faults ? `; ${faults} met a fault and are left out` : '')
        + '. The case\'s own pressure is dotted, each optimum marked and dashed.';
    } catch (error) {
      message.textContent = error instanceof sepflash.FatalError
        ? `The case cannot be read: ${error.context || error.message}` : error.message;
    }
  }

  // The label of a field, as the page shows it.
  function labelOf(id) {
    return document.querySelector(`label[for="${id}"]`).textContent.trim();
  }

  // --- the optimiser -----------------------------------------------------------------------------

  function optimise() {
    const message = $('optimise-message');
    $('optimise-result').hidden = true;
    $('optimise-warnings').replaceChildren();
    optimum = null;
    try {
      const fluid = caseOfForm();
      const count = fluid.stageCount;
      const ticked = Array.from($('optimise-stages').querySelectorAll('input:checked'),
        (box) => Number(box.value));
      // With none ticked, the optimiser's own choice: every stage but the last.
      const varied = ticked.length ? ticked
        : Array.from({ length: Math.max(count - 1, 0) }, (_, i) => i + 1);
      const limits = {
        maxTvp: optionalNumber('optimise-tvp', 'The highest true vapour pressure'),
        maxVl4: optionalNumber('optimise-vl4', 'The highest vapour pressure at V/L = 4'),
      };
      const started = performance.now();
      const found = sepflash.optimize(fluid, {
        objective: $('optimise-objective').value,
        stages: ticked.length ? ticked : null,
        minimum: optionalNumber('optimise-min', 'The lowest pressure'),
        maximum: optionalNumber('optimise-max', 'The highest pressure'),
        ...limits,
        maxTemperature: optionalNumber('optimise-max-temperature',
          'The highest last-stage temperature'),
        // A problem of the request in the words of the form's fields.
        words: {
          stage: 'Stage ', minimum: labelOf('optimise-min'), maximum: labelOf('optimise-max'),
          maxTemperature: labelOf('optimise-max-temperature'), optimizer: 'the optimiser',
        },
      });
      const took = performance.now() - started;
      showWarnings($('optimise-warnings'), found.warnings);
      const faults = found.faults ? `, ${found.faults} of them met a fault and counted as `
        + 'worst (the warnings below say where)' : '';
      if (!found.case) {
        message.textContent = found.warnings.some((w) => w.code === 'limit-infeasible')
          ? `No train of the search meets the limit (${found.trains} trains${faults}); the `
            + 'warnings below say the lowest reached.'
          : `No train of the search could be computed (${found.trains} trains${faults}).`;
        return;
      }
      optimum = found;
      showOptimum(fluid, found, varied, limits);
      const svg = new DOMParser().parseFromString(found.svg(), 'image/svg+xml').documentElement;
      svg.setAttribute('role', 'img');
      svg.setAttribute('aria-label', 'Each stage at the case and at the optimum, and the '
        + 'objective at both');
      $('optimum-plot').replaceChildren(document.importNode(svg, true));
      $('optimise-result').hidden = false;
      message.textContent = `${found.trains} trains in ${took.toFixed(0)} ms${faults}`
        + (found.limitActive ? '; the vapour-pressure limit decides the optimum' : '') + '.';
    } catch (error) {
      message.textContent = error instanceof sepflash.FatalError
        ? `The case cannot be read: ${error.context || error.message}` : error.message;
    }
  }

  // The optimum against the case: what was varied and heated, each stage's values at both, and
  // the figures at both with the change.
  function showOptimum(fluid, found, varied, limits) {
    const stages = stageAnswers(found.case);
    const own = stageAnswers(fluid);
    const last = fluid.stageCount - 1;
    const temperature = layout.stageFields.find((row) => row.quantity === 'temperature');
    const heated = last >= 0
      && found.case[temperature.javascript][last] !== fluid[temperature.javascript][last];
    const tUnit = unitOf(temperature);
    $('optimum-explained').textContent = `Varied: ${varied.length
      ? varied.map((s) => `stage ${s}`).join(', ') : 'no stage'}${varied.length === 0
      ? '' : ticked(varied, fluid.stageCount)}. ${heated
      ? `To meet the limit the last stage was heated from ${own[last][temperature.javascript]} `
        + `to ${stages[last][temperature.javascript]} ${tUnit}.`
      : 'No stage was heated.'}`;
    tableHead($('optimum-stages'), 'Stage', layout.stageFields.flatMap((row) => [
      { text: `${columnLabel(row)}, case`, unitText: unitOf(row) },
      { text: `${columnLabel(row)}, optimum`, unitText: unitOf(row) }]));
    const body = $('optimum-stages').tBodies[0];
    body.replaceChildren();
    for (const [s, stage] of stages.entries()) {
      const row = body.insertRow();
      cell(row, String(s + 1) + (varied.includes(s + 1) ? ' (varied)' : ''), true);
      for (const field of layout.stageFields) {
        cell(row, own[s][field.javascript]);
        cell(row, stage[field.javascript]).className = own[s][field.javascript]
          === stage[field.javascript] ? '' : 'changed';
      }
    }
    // The case's own figures, with the limit's figure as the optimum holds it.
    const base = sepflash.evaluate(fluid, { tvp: limits.maxTvp !== null,
      vl4: limits.maxVl4 !== null });
    const answers = $('optimum-answers').tBodies[0];
    answers.replaceChildren();
    for (const row of schema.caseFigures) {
      if (!(row.name in found.result.figures)) {
        continue;
      }
      const at = found.result[row.javascript];
      const before = base.result ? base.result[row.javascript] : null;
      const tr = answers.insertRow();
      cell(tr, row.label, true);
      cell(tr, before === null || before === undefined ? '-' : shownValue(before, row));
      cell(tr, shownValue(at, row));
      cell(tr, before === null || before === undefined || at === null ? '-'
        : changeText(at - before, row));
      cell(tr, unitOf(row)).className = 'unit';
    }
  }

  // "+1.2", "-0.0104": the change in the row's decimals, signed.
  function changeText(change, row) {
    const text = shownValue(Math.abs(change), row);
    return change > 0 ? `+${text}` : change < 0 ? `-${text}` : text;
  }

  // Which of the varied stages the user chose: " (every stage but the last, by default)" when
  // none was ticked.
  function ticked(varied, count) {
    const boxes = $('optimise-stages').querySelectorAll('input:checked').length;
    return boxes ? '' : ` (none ticked: every stage but the last, of ${count})`;
  }

  // The stages' answers that read back as the case's values, bit for bit: the form's stages of
  // the answers toAnswers gives.
  function stageAnswers(fluid) {
    const lines = sepflash.toAnswers(fluid).split('\n').slice(0, -1);
    return layout.fieldsOf(lines.map((line) => ({ line, value: line })), null).stages;
  }

  function applyOptimum() {
    if (!optimum) {
      return;
    }
    const stages = stageAnswers(optimum.case);
    Array.from(stageBody.rows).forEach((row, s) => {
      row.querySelectorAll('input[data-stage-field]').forEach((input) => {
        input.value = stages[s][input.dataset.stageField];
      });
    });
    update();
    $('optimise-message').textContent =
      'The optimum\'s stages are in the form: Run to see its report.';
  }

  // --- start -------------------------------------------------------------------------------------

  function wire() {
    form.querySelectorAll('input').forEach((input) => {
      if (input.type !== 'file' && input.type !== 'checkbox') {
        prepareInput(input);
      }
    });
    form.addEventListener('input', (event) => {
      if (event.target.type !== 'file' && event.target.type !== 'checkbox') {
        touched = true;
        $('composition-done').textContent = '';
        update();
      }
    });
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      run();
    });
    $('add-stage').addEventListener('click', () => {
      touched = true;
      addStageRow(layout.emptyStage(), true);
      stagesChanged();
      stageBody.rows[stageBody.rows.length - 1].querySelector('input').focus();
      update();
    });
    $('open-button').addEventListener('click', () => $('open-file').click());
    $('open-file').addEventListener('change', (event) => {
      const [file] = event.target.files;
      if (file) {
        openFile(file);
      }
      event.target.value = '';
    });
    $('save-button').addEventListener('click', save);
    $('example-button').addEventListener('click', () => {
      fetch('worked.case').then((response) => response.arrayBuffer())
        .then((buffer) => openBytes(new Uint8Array(buffer), 'worked.case'));
    });
    $('download-csv').addEventListener('click', () => downloadRows('csv'));
    $('download-sweep').addEventListener('click', () => {
      if (lastSweep) {
        download(`${baseName()}-sweep.csv`, lastSweep.csv(), 'text/csv');
      }
    });
    $('download-stages').addEventListener('click', () => downloadRows('stages'));
    $('divide-by-100').addEventListener('click', () => scaleFractions(100,
      'The mole fractions are divided by 100'));
    $('normalise').addEventListener('click', () => {
      const sum = fractionsRead.reduce((total, fraction) => total + fraction.value, 0);
      scaleFractions(sum, `Each mole fraction is divided by their sum, ${sum.toFixed(4)}`);
    });
    $('download-results').addEventListener('click', () => {
      if (lastRun) {
        download('Results', sepflash.resultsReport(lastRun.case, lastRun.result),
          'application/octet-stream');
      }
    });
    for (const type of ['dragenter', 'dragover']) {
      form.addEventListener(type, (event) => {
        event.preventDefault();
        form.classList.add('dragging');
      });
    }
    form.addEventListener('dragleave', () => form.classList.remove('dragging'));
    form.addEventListener('drop', (event) => {
      event.preventDefault();
      form.classList.remove('dragging');
      const [file] = event.dataTransfer.files;
      if (file) {
        openFile(file);
      }
    });
    $('sweep-form').addEventListener('submit', (event) => {
      event.preventDefault();
      sweep();
    });
    $('optimise-form').addEventListener('submit', (event) => {
      event.preventDefault();
      optimise();
    });
    $('apply-optimum').addEventListener('click', applyOptimum);
  }

  const controls = () => document.querySelectorAll(
    'button, #sweep-form input, #optimise-form input');
  controls().forEach((c) => {
    c.disabled = true;
  });
  wire();
  loadSepflash().then((api) => {
    sepflash = api;
    window.sepflash = api;
    schema = api.schema;
    layout = caseForm.make(schema);
    buildForm();
    buildRunFigures();
    addStageRow();
    controls().forEach((c) => {
      c.disabled = false;
    });
    $('download-sweep').disabled = true;  // until a sweep has run
    stagesChanged();
    $('engine-status').textContent = `Engine ${api.version} ready.`;
    $('version').textContent = `sepflash ${api.version}.`;
    update();
  }).catch((error) => {
    $('engine-status').textContent = `The engine could not be loaded: ${error.message}`;
  });
})();
