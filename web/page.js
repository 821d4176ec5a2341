// The page: the case form, the run and its report, the sweep and the optimiser, on the engine
// through sepflash.js. Every figure shown is the engine's, in the report's editing; every
// warning is the program's line.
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
  let optimum = null;

  // The answers of the five figures, with the report's decimals.
  const ANSWERS = [
    ['answer-fvf', 'oilFormationVolumeFactor', 4, 'Oil formation volume factor', 'bbl/STB'],
    ['answer-api', 'stockTankOilGravity', 2, 'Stock tank oil gravity', 'deg API'],
    ['answer-gor', 'gasOilRatio', 1, 'Gas-oil ratio', 'SCF/STB'],
    ['answer-gas-gravity', 'separatorGasGravity', 4, 'Separator gas gravity', 'air = 1'],
    ['answer-heating-value', 'separatorGasHeatingValue', 1, 'Separator gas gross heating value',
      'BTU/SCF'],
  ];
  const COMPONENT_LABELS = ['Carbon dioxide', 'Hydrogen sulfide', 'Nitrogen', 'Methane', 'Ethane',
    'Propane', 'Isobutane', 'n-Butane', 'Isopentane', 'n-Pentane', 'Hexanes', 'Heptanes plus'];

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

  function fieldWithUnit(id, labelText, value, unitText) {
    const wrap = document.createElement('span');
    const input = document.createElement('input');
    input.id = id;
    prepareInput(input);
    input.value = value;
    input.setAttribute('aria-label', labelText);
    wrap.append(input, unit(unitText));
    return wrap;
  }

  function addStageRow(pressure = '', temperature = '') {
    const n = stageBody.rows.length + 1;
    const row = stageBody.insertRow();
    cell(row, String(n), true);
    cell(row, fieldWithUnit(`stage-p-${n}`, `Stage ${n} pressure`, pressure, 'psia'));
    cell(row, fieldWithUnit(`stage-t-${n}`, `Stage ${n} temperature`, temperature, 'deg F'));
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = 'Remove';
    remove.setAttribute('aria-label', `Remove stage ${n}`);
    remove.addEventListener('click', () => removeStageRow(row));
    cell(row, remove);
  }

  function stageValues() {
    return Array.from(stageBody.rows, (row) => ({
      pressure: row.cells[1].querySelector('input').value,
      temperature: row.cells[2].querySelector('input').value,
    }));
  }

  function setStageRows(stages) {
    stageBody.replaceChildren();
    for (const s of stages) {
      addStageRow(s.pressure, s.temperature);
    }
    stagesChanged();
  }

  function removeStageRow(row) {
    const index = row.sectionRowIndex;
    const stages = stageValues();
    stages.splice(index, 1);
    setStageRows(stages);
    // Keep the keyboard where it was: on the next row's button, or on Add stage.
    const next = stageBody.rows[Math.min(index, stageBody.rows.length - 1)];
    (next ? next.cells[3].querySelector('button') : $('add-stage')).focus();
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
    const f = caseForm.emptyFields();
    document.querySelectorAll('[data-fraction]').forEach((input) => {
      f.fractions[Number(input.dataset.fraction)] = input.value;
    });
    document.querySelectorAll('[data-field]').forEach((input) => {
      f[input.dataset.field] = input.value;
    });
    f.stages = stageValues();
    f.stageCountLine = stageCountLine;
    return f;
  }

  function setFields(f) {
    document.querySelectorAll('[data-fraction]').forEach((input) => {
      input.value = f.fractions[Number(input.dataset.fraction)];
    });
    document.querySelectorAll('[data-field]').forEach((input) => {
      input.value = f[input.dataset.field];
    });
    stageCountLine = f.stageCountLine;
    setStageRows(f.stages);
  }

  function inputOf(question) {
    if (!question) {
      return null;
    }
    switch (question.key) {
      case 'fractions':
        return $(`x${question.index + 1}`);
      case 'stageCount':
        return $('add-stage');
      case 'pressure':
        return $(`stage-p-${question.stage + 1}`);
      case 'temperature':
        return $(`stage-t-${question.stage + 1}`);
      default:
        return document.querySelector(`[data-field="${question.key}"]`);
    }
  }

  // --- what the program makes of the form, as it is typed ----------------------------------------

  function programLines(list, lines, noteClass) {
    list.replaceChildren();
    for (const line of lines) {
      const li = document.createElement('li');
      li.textContent = line;
      if (noteClass && line.startsWith('sepflash: note: ')) {
        li.className = 'note';
      }
      list.appendChild(li);
    }
  }

  function update() {
    if (!sepflash) {
      return null;
    }
    const f = fields();
    const answers = caseForm.answersOf(f);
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
    const sum = read.records.slice(0, caseForm.COMPONENTS)
      .reduce((total, record) => total + Number(record.value), 0);
    const reading = $('live-reading');
    reading.replaceChildren();
    reading.className = '';
    let lines = [];
    if (read.error) {
      const input = inputOf(caseForm.questionOfLine(f, read.error.line));
      if (input && input.tagName === 'INPUT') {
        input.setAttribute('aria-invalid', 'true');
      }
      reading.className = 'reading-error';
      reading.textContent = `The program would stop here with "${read.error.message}" `
        + `(code ${read.error.code}): ${read.error.context}.`;
    } else {
      const fluid = sepflash.readCase(answers.text);
      const prefix = 'sepflash: warning: ';
      lines = fluid.readerWarnings.concat(sepflash.caseWarnings(fluid)).map((w) => prefix + w);
      if (answers.empty.length) {
        const count = answers.empty.length;
        reading.textContent = `${count} empty field${count > 1 ? 's' : ''}: answered with no `
          + 'value (a comma), each stays 0.';
      } else if (lines.length === 0) {
        reading.textContent = 'No warnings: the program reads the case as it stands.';
      }
    }
    programLines($('live-warnings'), lines);
    $('stale').hidden = lastAnswers === null || lastAnswers === answers.text;
    const output = $('fraction-sum');
    output.textContent = sum.toFixed(4);
    output.classList.toggle('off', lines.some((l) => l.includes('the mole fractions add up to')));
    return answers;
  }

  // --- the run -----------------------------------------------------------------------------------

  function showRun(e) {
    $('results-empty').hidden = true;
    $('results-body').hidden = false;
    const fatal = !!e.error;
    $('fatal').hidden = !fatal;
    $('answers-block').hidden = fatal;
    $('stages-block').hidden = fatal;
    lastRun = fatal ? null : { case: e.case, result: e.result };
    if (fatal) {
      // The report as the console shows it: a line end, then its two lines.
      $('error-report').textContent = e.error.report.replace(/\r\n/g, '\n').replace(/^\n/, '');
    } else {
      const r = e.result;
      for (const [id, name, decimals] of ANSWERS) {
        $(id).textContent = sepflash.fixedText(r[name], decimals);
      }
      const body = $('stage-table').tBodies[0];
      body.replaceChildren();
      r.stages.forEach((s, i) => {
        const row = body.insertRow();
        cell(row, String(i + 1), true);
        for (const [value, decimals] of [[s.pressure, 1], [s.temperature, 1], [s.vaporFraction, 5],
          [s.gasOilRatio, 1], [s.gasGravity, 4], [s.gasHeatingValue, 1]]) {
          cell(row, Number.isNaN(value) ? '—' : sepflash.fixedText(value, decimals));
        }
      });
      const compositions = $('compositions').tBodies[0];
      compositions.replaceChildren();
      COMPONENT_LABELS.forEach((name, i) => {
        const row = compositions.insertRow();
        cell(row, name, true);
        for (const value of [e.case.feedComposition[i], r.gasComposition[i], r.oilComposition[i]]) {
          cell(row, sepflash.fixedText(value, 5));
        }
      });
    }
    const lines = sepflash.diagnostics(e);
    $('warnings-block').hidden = lines.length === 0;
    programLines($('run-warnings'), lines, true);
  }

  function run() {
    const answers = update();
    if (!answers) {
      return;
    }
    lastAnswers = answers.text;
    $('stale').hidden = true;
    showRun(sepflash.evaluate(answers.text));
    $('results').focus();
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

  function openBytes(bytes, name) {
    const read = sepflash.answerRecords(bytes);
    setFields(caseForm.fieldsOf(read.records, read.error, sepflash.MAX_STAGES));
    fileName = name;
    $('file-name').textContent = `Opened ${name}`;
    update();
    if (read.error) {
      // What the program would say of the file itself.
      lastAnswers = caseForm.answersOf(fields()).text;
      $('stale').hidden = true;
      showRun({ error: read.error, warnings: [], case: null, result: null });
    }
  }

  function openFile(file) {
    file.arrayBuffer().then((buffer) => openBytes(new Uint8Array(buffer), file.name))
      .catch((error) => {
        $('file-name').textContent = `${file.name} cannot be read: ${error.message}`;
      });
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

  function figureTable(points, x) {
    const details = document.createElement('details');
    const summary = document.createElement('summary');
    summary.textContent = 'The points as a table';
    const table = document.createElement('table');
    table.className = 'figures';
    const head = table.createTHead().insertRow();
    for (const title of [`Stage ${x} pressure, psia`, 'Oil gravity, deg API',
      'Formation volume factor, bbl/STB', 'Gas-oil ratio, SCF/STB']) {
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
        cell(row, sepflash.fixedText(p.result.stockTankOilGravity, 2));
        cell(row, sepflash.fixedText(p.result.oilFormationVolumeFactor, 4));
        cell(row, sepflash.fixedText(p.result.gasOilRatio, 1));
      } else {
        cell(row, p.error.message).colSpan = 3;
      }
    }
    details.append(summary, table);
    return details;
  }

  function sweep() {
    const message = $('sweep-message');
    const plot = $('sweep-plot');
    plot.replaceChildren();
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
        optionalNumber('sweep-to', 'To'), count);
      const took = performance.now() - started;
      const faults = points.filter((p) => p.error).length;
      const x = `stage ${stage} pressure, psia`;
      const format = (v) => sepflash.shortest(v);
      for (const [title, name] of [['Stock tank oil gravity, deg API', 'stockTankOilGravity'],
        ['Oil formation volume factor, bbl/STB', 'oilFormationVolumeFactor'],
        ['Gas-oil ratio, SCF/STB', 'gasOilRatio']]) {
        plot.appendChild(sepflashPlot.lineChart({
          title, xLabel: x, format,
          caseX: fluid.stagePressure[stage - 1],
          points: points.map((p) => ({
            x: p.stageValues[0], y: p.result ? p.result[name] : null, atCase: p.atCaseValue,
          })),
        }));
      }
      plot.appendChild(figureTable(points, stage));
      const first = points[0].stageValues[0];
      const last = points[points.length - 1].stageValues[0];
      message.textContent = `${points.length} points of stage ${stage} from ${format(first)} to `
        + `${format(last)} psia in ${took.toFixed(0)} ms`
        + (faults ? `; ${faults} met a fault and are left out` : '')
        + '. The case\'s own pressure is dashed.';
    } catch (error) {
      message.textContent = error instanceof sepflash.FatalError
        ? `The case cannot be read: ${error.context || error.message}` : error.message;
    }
  }

  // --- the optimiser -----------------------------------------------------------------------------

  function optimise() {
    const message = $('optimise-message');
    $('optimise-result').hidden = true;
    optimum = null;
    try {
      const fluid = caseOfForm();
      const stages = Array.from($('optimise-stages').querySelectorAll('input:checked'),
        (box) => Number(box.value));
      const started = performance.now();
      const found = sepflash.optimize(fluid, {
        objective: $('optimise-objective').value,
        stages: stages.length ? stages : null,
        minimum: optionalNumber('optimise-min', 'The lowest pressure'),
        maximum: optionalNumber('optimise-max', 'The highest pressure'),
        maxTvp: optionalNumber('optimise-tvp', 'The highest true vapour pressure'),
      });
      const took = performance.now() - started;
      if (!found.case) {
        message.textContent = `No train of the search could be computed (${found.trains} trains, `
          + `${found.faults} faults).`;
        return;
      }
      optimum = found;
      const body = $('optimum-stages').tBodies[0];
      body.replaceChildren();
      for (const [s, stage] of stageAnswers(found.case).entries()) {
        const row = body.insertRow();
        cell(row, String(s + 1), true);
        cell(row, stage.pressure);
        cell(row, stage.temperature);
      }
      const answers = $('optimum-answers').tBodies[0];
      answers.replaceChildren();
      for (const [, name, decimals, title, unitText] of ANSWERS) {
        const row = answers.insertRow();
        cell(row, title, true);
        cell(row, sepflash.fixedText(found.result[name], decimals));
        cell(row, unitText).className = 'unit';
      }
      if (found.result.trueVaporPressure !== null) {
        const row = answers.insertRow();
        cell(row, 'True vapour pressure', true);
        cell(row, sepflash.fixedText(found.result.trueVaporPressure, 2));
        cell(row, 'psia').className = 'unit';
      }
      $('optimise-result').hidden = false;
      message.textContent = `${found.trains} trains in ${took.toFixed(0)} ms`
        + (found.faults ? `, ${found.faults} of them met a fault` : '')
        + (found.limitActive ? '; the vapour pressure limit decides the optimum' : '') + '.';
    } catch (error) {
      message.textContent = error instanceof sepflash.FatalError
        ? `The case cannot be read: ${error.context || error.message}` : error.message;
    }
  }

  // The stages' answers that read back as the case's values, bit for bit.
  function stageAnswers(fluid) {
    const lines = sepflash.toAnswers(fluid).split('\n');
    const first = caseForm.COMPONENTS + 3;
    return Array.from({ length: fluid.stageCount }, (_, s) => ({
      pressure: lines[first + 2 * s], temperature: lines[first + 2 * s + 1],
    }));
  }

  function applyOptimum() {
    if (!optimum) {
      return;
    }
    const stages = stageAnswers(optimum.case);
    Array.from(stageBody.rows).forEach((row, s) => {
      row.cells[1].querySelector('input').value = stages[s].pressure;
      row.cells[2].querySelector('input').value = stages[s].temperature;
    });
    update();
    $('optimise-message').textContent =
      'The optimum\'s stages are in the form: Run to see its report.';
  }

  // --- start -------------------------------------------------------------------------------------

  function wire() {
    form.querySelectorAll('input').forEach((input) => {
      if (input.type !== 'file') {
        prepareInput(input);
      }
    });
    form.addEventListener('input', (event) => {
      if (event.target.type !== 'file') {
        update();
      }
    });
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      run();
    });
    $('add-stage').addEventListener('click', () => {
      addStageRow();
      stagesChanged();
      $(`stage-p-${stageBody.rows.length}`).focus();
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
  addStageRow();
  stagesChanged();
  loadSepflash().then((api) => {
    sepflash = api;
    window.sepflash = api;
    controls().forEach((c) => {
      c.disabled = false;
    });
    stagesChanged();
    $('engine-status').textContent = `Engine ${api.version} ready.`;
    $('version').textContent = `sepflash ${api.version}.`;
    update();
  }).catch((error) => {
    $('engine-status').textContent = `The engine could not be loaded: ${error.message}`;
  });
})();
