// The JavaScript API and the case form against the console program: over every case file, what
// the page shows (the report's bytes, the error report, the warnings) must be what the program
// gives, and a case file opened into the form must run as the file does. Then the API's options,
// as Python's keywords, against the native tools' figures, what it refuses, the engine's errors
// and a grid of the most points a grid may hold.
//
//   SEPFLASH_BUILD=build-web node --no-experimental-fetch --max-old-space-size=4096 \
//     web/tests/api_test.js [FOLDER...]
'use strict';

const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');

const build = path.resolve(process.env.SEPFLASH_BUILD || 'build-web');
const root = path.resolve(__dirname, '..', '..');
const folders = process.argv.length > 2 ? process.argv.slice(2)
  : [path.join(root, 'tests/run/reference_cases'), path.join(root, 'tests/run/cases'),
    path.join(root, 'examples')];
const caseForm = require(path.join(root, 'web/case-form.js'));
const loadSepflash = require(path.join(build, 'site/sepflash.js'));

const workedAnswers = fs.readFileSync(path.join(root, 'examples/worked.case'));

// Every case file: NAME.in (or NAME.case) and what the program gave for it.
function cases() {
  const found = [];
  for (const folder of folders) {
    for (const name of fs.readdirSync(folder).sort()) {
      const match = /^(.*)\.(in|case)$/.exec(name);
      if (match) {
        found.push({ name, stem: path.join(folder, match[1]), input: path.join(folder, name) });
      }
    }
  }
  return found;
}

// The Node command on the case, answers on standard input, in a folder of its own.
function runProgram(input, before) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sepflash-api-'));
  try {
    if (before) {
      fs.copyFileSync(before, path.join(dir, 'Results'));
    }
    const run = spawnSync(process.execPath,
      ['--no-experimental-fetch', path.join(build, 'sepflash-node.js')],
      { cwd: dir, input: fs.readFileSync(input), timeout: 20000 });
    const results = path.join(dir, 'Results');
    return {
      stdout: run.stdout, stderr: run.stderr.toString('utf8'), status: run.status,
      results: fs.existsSync(results) ? fs.readFileSync(results) : null,
    };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function expected(stem, program) {
  const read = (ext) => (fs.existsSync(stem + ext) ? fs.readFileSync(stem + ext) : null);
  const status = read('.status');
  return {
    stdout: read('.out') || program.stdout,
    status: status ? Number(status.toString().trim()) : program.status,
    results: fs.existsSync(`${stem}.out`) ? read('.results') : program.results,
  };
}

// Bit for bit, -0 apart from +0 and NaN equal to NaN: what JSON would blur.
function sameBits(a, b) {
  if (typeof a === 'number' && typeof b === 'number') {
    return Object.is(a, b);
  }
  if (Array.isArray(a) && Array.isArray(b)) {
    return a.length === b.length && a.every((x, i) => sameBits(x, b[i]));
  }
  if (a && b && typeof a === 'object' && typeof b === 'object') {
    const keys = Object.keys(a);
    return keys.length === Object.keys(b).length && keys.every((k) => sameBits(a[k], b[k]));
  }
  return a === b;
}

test('the API and the form give what the program gives, case by case', async () => {
  const sepflash = await loadSepflash();
  const form = caseForm.make(sepflash.schema);
  const all = cases();
  assert.ok(all.length > 100, `only ${all.length} case files`);
  for (const c of all) {
    const bytes = fs.readFileSync(c.input);
    const before = fs.existsSync(`${c.stem}.before`) ? `${c.stem}.before` : null;
    const program = runProgram(c.input, before);
    const want = expected(c.stem, program);
    const e = sepflash.evaluate(bytes);
    const reportFault = !e.error && want.status !== 0;
    if (!reportFault) {
      assert.equal(e.error ? 1 : 0, want.status, `${c.name}: exit status`);
      // The warnings and the note, as the program writes them on standard error.
      const lines = sepflash.diagnostics(e);
      assert.equal(lines.map((l) => `${l}\n`).join(''), program.stderr,
        `${c.name}: standard error`);
    }
    if (e.error) {
      assert.ok(e.error instanceof sepflash.FatalError);
      assert.ok(want.stdout.toString('latin1').endsWith(e.error.report),
        `${c.name}: the error report ${JSON.stringify(e.error.report)}`);
    } else if (want.results) {
      assert.ok(Buffer.from(sepflash.resultsReport(e.case, e.result)).equals(want.results),
        `${c.name}: Results`);
    }

    // Opened into the form and run from it: the same case, the same figures and warnings; where
    // the number of separators was read and is one the stage table can hold, and the file
    // answers every field (a field left empty is no value, where the file ended).
    const read = sepflash.answerRecords(bytes);
    const fields = form.fieldsOf(read.records, read.error);
    const answered = form.answersOf(fields);
    const count = read.records[form.countLine - 1];
    if (count && Number(count.value) <= sepflash.MAX_STAGES && answered.empty.length === 0) {
      const fromForm = sepflash.evaluate(answered.text);
      assert.ok(sameBits(fromForm.case, e.case), `${c.name}: the form's case`);
      assert.ok(sameBits(fromForm.result, e.result), `${c.name}: the form's result`);
      // The subject of an answer's warning is its line, which is the file's there, and the
      // form's, without the file's blank lines, here.
      const lineless = (warnings) => warnings.map((w) => ({ ...w, subject: w.about === 'answers'
        ? null : w.subject }));
      assert.deepEqual(lineless(fromForm.warnings), lineless(e.warnings),
        `${c.name}: the form's warnings`);
      assert.equal(fromForm.error && fromForm.error.report, e.error && e.error.report,
        `${c.name}: the form's error`);
    }

    // Saved as answers, a case reads back bit for bit.
    if (e.case) {
      const back = sepflash.readCase(sepflash.toAnswers(e.case));
      delete back.readerWarnings;
      const used = (values) => values.slice(0, e.case.stageCount);
      for (const key of Object.keys(back)) {
        const [x, y] = key.startsWith('stage') && key !== 'stageCount'
          ? [used(back[key]), used(e.case[key])] : [back[key], e.case[key]];
        assert.ok(sameBits(x, y), `${c.name}: ${key} after toAnswers`);
      }
    }
  }
});

test('run, readCase and the checks of a case', async () => {
  const sepflash = await loadSepflash();
  const fluid = sepflash.readCase(workedAnswers);
  assert.deepEqual(fluid.readerWarnings, []);
  const plain = sepflash.run(fluid);
  assert.equal(plain.trueVaporPressure, null);
  assert.equal(plain.stages[0].liquidDensity, null);
  const result = sepflash.run(fluid, { stageFigures: true, tvp: true, vl4: true, pb: true });
  assert.equal(result.stages.length, 2);
  assert.ok(result.trueVaporPressure > 0 && result.vaporPressureVl4 > 0);
  assert.ok(result.bubblePointPressure > 0);
  assert.ok(result.stages.every((s) => s.liquidDensity > 0));
  assert.equal(result.figures.oil_formation_volume_factor, result.oilFormationVolumeFactor);
  assert.equal(result.figures.true_vapor_pressure, result.trueVaporPressure);
  assert.equal(result.stages[1].figures.shrinkage_factor, result.stages[1].shrinkageFactor);
  assert.equal(result.oilFormationVolumeFactor, plain.oilFormationVolumeFactor);
  assert.throws(() => sepflash.run(fluid, { tpv: true }), TypeError);
  assert.equal(sepflash.fixedText(result.separatorGasGravity, 4), '.9388');

  assert.throws(() => sepflash.readCase('0.5\nabc\n'),
    (error) => error instanceof sepflash.FatalError && error.code === 1236 && error.line === 2);
  const noStages = { ...fluid, stageCount: 0 };
  assert.throws(() => sepflash.run(noStages),
    (error) => error instanceof sepflash.FatalError && error.code === 2100 && error.line === null);
  for (const [change, kind] of [
    [{ stageCount: 11 }, RangeError],
    [{ stageCount: 1.5 }, RangeError],
    [{ stageCount: -1 }, sepflash.FatalError],
    [{ reservoirPressure: Infinity }, RangeError],
    [{ reservoirPressure: '4000' }, TypeError],
    [{ feedComposition: [0.5] }, TypeError],
    [{ stagePressure: [500] }, TypeError],
  ]) {
    assert.throws(() => sepflash.run({ ...fluid, ...change }), kind, JSON.stringify(change));
  }
});

// The API's names, which a program written against it uses: a row renamed in the library would
// rename them silently. A new row comes after these.
const COMPONENTS = ['carbon_dioxide', 'hydrogen_sulfide', 'nitrogen', 'methane', 'ethane',
  'propane', 'isobutane', 'n_butane', 'isopentane', 'n_pentane', 'hexanes', 'heptanes_plus'];
const ROWS = {
  caseFields: [
    ...COMPONENTS.map((name, i) => [name, 'feedComposition', i]),
    ['heptanes_plus_specific_gravity', 'plusSpecificGravity', -1],
    ['heptanes_plus_molecular_weight', 'plusMolecularWeight', -1],
    ['stage_count', 'stageCount', -1],
    ...Array.from({ length: 10 }, (_, s) => [[`stage_${s + 1}_pressure`, 'stagePressure', s],
      [`stage_${s + 1}_temperature`, 'stageTemperature', s]]).flat(),
    ['reservoir_pressure', 'reservoirPressure', -1],
    ['reservoir_temperature', 'reservoirTemperature', -1],
    ['standard_pressure', 'standardPressure', -1],
    ['standard_temperature', 'standardTemperature', -1],
  ],
  caseFigures: [
    ['oil_formation_volume_factor', 'oilFormationVolumeFactor'],
    ['stock_tank_oil_gravity', 'stockTankOilGravity'], ['gas_oil_ratio', 'gasOilRatio'],
    ['separator_gas_gravity', 'separatorGasGravity'],
    ['separator_gas_heating_value', 'separatorGasHeatingValue'],
    ['stock_tank_oil_moles', 'stockTankOilMoles'],
    ['stock_tank_oil_density', 'stockTankOilDensity'],
    ['true_vapor_pressure', 'trueVaporPressure'], ['vapor_pressure_vl4', 'vaporPressureVl4'],
    ['bubble_point_pressure', 'bubblePointPressure'],
  ],
  stageFigures: [
    ['pressure', 'pressure'], ['temperature', 'temperature'], ['vapor_fraction', 'vaporFraction'],
    ['iteration_count', 'iterationCount'], ['converged', 'converged'], ['gas_moles', 'gasMoles'],
    ['gas_gravity', 'gasGravity'], ['gas_heating_value', 'gasHeatingValue'],
    ['gas_oil_ratio', 'gasOilRatio'], ['cumulative_gas_oil_ratio', 'cumulativeGasOilRatio'],
    ['liquid_density', 'liquidDensity'], ['shrinkage_factor', 'shrinkageFactor'],
  ],
  trainCompositions: [['oil_composition', 'oilComposition'], ['gas_composition', 'gasComposition']],
  stageCompositions: [['liquid_composition', 'liquidComposition'],
    ['vapor_composition', 'vaporComposition']],
};

test('the case, the result and its stages hold the schema\'s rows, by their names', async () => {
  const sepflash = await loadSepflash();
  const { schema } = sepflash;
  for (const [table, rows] of Object.entries(ROWS)) {
    assert.deepEqual(schema[table].slice(0, rows.length).map((row) => [row.name, row.javascript,
      row.index].slice(0, rows[0].length)), rows, table);
  }
  // Each object holds the JavaScript names of its rows, in their order, and nothing else; a
  // list as many values as it has rows.
  const namesOf = (...tables) => [...new Set(tables.flat().map((row) => row.javascript))];
  const fluid = sepflash.readCase(workedAnswers);
  const result = sepflash.run(fluid, { stageFigures: true, tvp: true });
  for (const [object, names] of [
    [fluid, [...namesOf(schema.caseFields), 'readerWarnings']],
    [sepflash.emptyCase(), [...namesOf(schema.caseFields), 'readerWarnings']],
    [result, [...namesOf(schema.caseFigures, schema.trainCompositions), 'stages', 'figures',
      'warnings']],
    [result.stages[1], [...namesOf(schema.stageFigures, schema.stageCompositions), 'figures']],
  ]) {
    assert.deepEqual(Object.keys(object), names);
  }
  for (const field of schema.caseFields) {
    const value = field.index < 0 ? fluid[field.javascript] : fluid[field.javascript][field.index];
    assert.equal(typeof value, 'number', field.name);
  }
  assert.equal(fluid.feedComposition.length, 12);
  assert.equal(fluid.stagePressure.length, sepflash.MAX_STAGES);
  for (const composition of [...schema.trainCompositions, ...schema.stageCompositions]) {
    const owner = composition.name.startsWith('oil') || composition.name.startsWith('gas')
      ? result : result.stages[0];
    assert.equal(owner[composition.javascript].length, 12, composition.name);
  }
  // The figures held, by the schema's names: the asked for and those every evaluation holds.
  assert.deepEqual(Object.keys(result.figures), schema.caseFigures
    .filter((row) => row.ask < 0 || row.option === 'tvp').map((row) => row.name));
  assert.equal(result.vaporPressureVl4, null);
  assert.deepEqual(Object.keys(result.stages[0].figures), schema.stageFigures.map((r) => r.name));
  // What people read: a label, the unit in each unit system and the decimals of each row.
  const metric = schema.unitSystems.find((units) => units.name === 'metric');
  for (const row of [...schema.caseFields, ...schema.caseFigures, ...schema.stageFigures]) {
    assert.ok(row.label && Number.isInteger(row.decimals) && 'field' in row.units, row.name);
    assert.equal(row.units.metric, metric.units[row.quantity], row.name);
  }
  assert.deepEqual([schema.caseFields[15].units, schema.caseFigures[0].decimals],
    [{ field: 'psia', metric: 'bara' }, 4]);
  assert.equal(sepflash.formatValue(result.separatorGasGravity, 'real', 0,
    schema.caseFigures[3].decimals), '.9388');
  assert.deepEqual([sepflash.formatValue(null, 'real', 8, 3), sepflash.formatValue(1, 'flag'),
    sepflash.formatValue(3, 'count', 4), sepflash.formatValue(1e9, 'real', 6, 2)],
  ['       -', 'true', '   3', '******']);
  assert.throws(() => sepflash.formatValue(1, 'text'), RangeError);

  // Warnings are records: the code of the library's table, what it is about, the program's line.
  const codes = fs.readFileSync(path.join(root, 'tests/run/warning_codes.txt'), 'utf8')
    .split('\n').filter((line) => line && !line.startsWith('#'));
  assert.deepEqual(schema.warningCodes.map((w) => w.code), codes);
  assert.ok(schema.warningCodes.every((w) => w.meaning && w.about));
  const percent = sepflash.readCase(workedAnswers.toString().replace(/^0\.(\d\d)(\d\d)$/gm,
    '$1.$2'));
  const warned = sepflash.evaluate({ ...percent, reservoirPressure: 1 });
  const byCode = (code) => warned.warnings.find((w) => w.code === code);
  for (const [w, about, code, subject] of [
    [byCode('percent-composition'), 'input', 'percent-composition', 'composition'],
    [byCode('stage-above-reservoir'), 'input', 'stage-above-reservoir', 'stage_1_pressure'],
    [sepflash.readCase(workedAnswers.toString().replace(/^0\.0091$/m, '0.0091,5'))
      .readerWarnings[0], 'answers', 'ignored-values', 'line_1'],
  ]) {
    assert.ok(w instanceof sepflash.Warning);
    assert.deepEqual([w.about, w.code, w.subject], [about, code, subject]);
    assert.equal(String(w), w.text);
    assert.ok(codes.includes(w.code));
  }
  assert.deepEqual(sepflash.caseWarnings(percent),
    sepflash.evaluate(percent).warnings.filter((w) => w.about === 'input'));
});

test('sweep, grid and optimize on one thread', async () => {
  const sepflash = await loadSepflash();
  const fluid = sepflash.readCase(workedAnswers);
  const own = sepflash.run(fluid);
  delete own.warnings;

  const points = sepflash.sweep(fluid, 1);
  assert.equal(points.length, 41);
  assert.deepEqual(points.map((p) => p.index), [...Array(41).keys()]);
  const at = points.filter((p) => p.atCaseValue);
  assert.equal(at.length, 1);
  assert.equal(at[0].stageValues[0], fluid.stagePressure[0]);
  const atResult = { ...at[0].result };
  delete atResult.warnings;
  assert.ok(sameBits(atResult, own), 'the point at the case pressure is the case run');

  const grid = sepflash.grid(fluid, [1, 100, 500, 3], [2, 14.7, 50, 4]);
  assert.equal(grid.length, 12);
  const inner = sepflash.sweep(fluid, 2, 14.7, 50, 4).map((p) => p.stageValues[0]);
  assert.deepEqual(grid[5].stageValues, [300, inner[1]]);
  assert.throws(() => sepflash.sweep(fluid, 3), RangeError);
  assert.throws(() => sepflash.sweep(fluid, 1, 500, 100), RangeError);

  const best = sepflash.optimize(fluid);
  assert.ok(best.trains > 0);
  assert.ok(best.result.stockTankOilGravity >= own.stockTankOilGravity);
  const again = sepflash.run(best.case);
  assert.equal(again.stockTankOilGravity, best.result.stockTankOilGravity);
  assert.throws(() => sepflash.optimize(fluid, { objective: 'gor' }), RangeError);
  assert.throws(() => sepflash.optimize(fluid, { stages: [2] }), RangeError);
});

test('the Node command takes the case file as sepflash does', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'sepflash-api-'));
  try {
    const run = (...args) => spawnSync(process.execPath,
      ['--no-experimental-fetch', path.join(build, 'sepflash-node.js'), ...args],
      { cwd: dir, input: '' });
    const worked = path.join(root, 'examples/worked.case');
    assert.equal(run(worked).status, 0);
    assert.ok(fs.readFileSync(path.join(dir, 'Results')).equals(
      fs.readFileSync(path.join(root, 'examples/worked.results'))));
    assert.equal(run('--results', 'other', worked).status, 0);
    assert.ok(fs.existsSync(path.join(dir, 'other')));
    const version = execFileSync(process.execPath,
      ['--no-experimental-fetch', path.join(build, 'sepflash-node.js'), '--version']);
    assert.match(version.toString(), /^sepflash \d+\.\d+\.\d+\n$/);
    assert.equal(run('--bogus').status, 2);
    assert.equal(run(path.join(dir, 'missing.case')).status, 2);
    assert.equal(run('--results', worked, worked).status, 2, 'a report over the case');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('each call refuses an option it does not take and a value it cannot, by name', async () => {
  const sepflash = await loadSepflash();
  const fluid = sepflash.readCase(workedAnswers);
  const sweep = (options) => () => sepflash.sweep(fluid, 1, null, null, 41, options);
  const optimize = (options) => () => sepflash.optimize(fluid, options);
  for (const [call, kind, message] of [
    [() => sepflash.run(fluid, { tpv: true }), TypeError, /run takes no option 'tpv'/],
    [() => sepflash.run(fluid, { tvp: 1 }), TypeError, /tvp takes true or false, not 1/],
    [() => sepflash.evaluate(fluid, { maxTvp: 10 }), TypeError, /no option 'maxTvp'/],
    [() => sepflash.runMany([fluid], { stage_figures: true }), TypeError, /'stage_figures'/],
    [() => sepflash.runMany(fluid), TypeError, /an iterable of cases/],
    [() => sepflash.runMany(['0.5\n']), TypeError, /runMany takes cases, not '0.5/],
    [sweep({ maxTVP: 10 }), TypeError, /sweep takes no option 'maxTVP'/],
    [sweep({ vary: 'bogus' }), RangeError, /vary must be 'pressure' or 'temperature', not 'bogus'/],
    [sweep({ vary: 5 }), TypeError, /vary takes 'pressure' or 'temperature', not 5/],
    [sweep({ maxTemperature: Infinity }), RangeError, /maxTemperature/],
    [sweep({ jobs: -1 }), RangeError, /jobs must be 0/],
    [sweep('tvp'), TypeError, /sweep takes its options as an object/],
    [() => sepflash.sweep(fluid, 2 ** 40), RangeError, /^stage 1099511627776 is out of range$/],
    [() => sepflash.sweep(fluid, 1.5), TypeError, /stage takes a whole number, not 1.5/],
    [() => sepflash.sweep(fluid, 11), RangeError, /^stage 11 is out of range 1 to 10$/],
    [() => sepflash.sweep(fluid, 1, null, null, 2 ** 33), RangeError, /points 8589934592 is/],
    [() => sepflash.grid(fluid, 1, [2, null, null]), TypeError, /the outer stage takes/],
    [() => sepflash.grid(fluid, [1, null, null], [2, null, null], { maxTvp: 10 }), TypeError,
      /grid takes no option 'maxTvp'/],
    [optimize({ maxTVP: 10 }), TypeError, /optimize takes no option 'maxTVP'/],
    [optimize({ maxTvp: 10, maxVl4: 10 }), RangeError, /give one of them/],
    [optimize({ objective: 'gor' }), RangeError, /objective must be 'api' or 'fvf', not 'gor'/],
    [optimize({ stages: 2 }), TypeError, /stages takes an array/],
    [optimize({ stages: [2 ** 31] }), RangeError, /^stages\[0\] 2147483648 is out of range$/],
    [optimize({ stages: [2] }), RangeError, /stage/],
    [optimize({ maxVl4: '10' }), TypeError, /maxVl4 must be a number/],
    [() => sepflash.fit(fluid, 'x\n', { sg_min: 0.8 }), TypeError, /fit takes no option 'sg_min'/],
    [() => sepflash.fit(fluid, 5), TypeError, /tests must be a string/],
    [() => sepflash.fit(fluid, 'bogus\n1\n'), RangeError, /^line 1, column 1 \(bogus\)/],
    [() => sepflash.fixedText(1, -1), RangeError, /decimals must be 0 to 22, not -1/],
    [() => sepflash.fixedText('1', 2), TypeError, /value must be a number/],
  ]) {
    assert.throws(call, (error) => error instanceof kind && message.test(error.message),
      `${call}: ${message}`);
  }
});

test('the engine throws none of its own exceptions, and refused calls leave it working',
  async () => {
    const sepflash = await loadSepflash();
    const engine = await require(path.join(build, 'site/sepflash-engine.js'))();
    const constants = engine.constants();
    // A case of eleven stages, which only a caller of the engine itself can pass, and which the
    // library throws out as a fatal error; and a case that is no case, and stages that are not
    // a Float64Array.
    const elevenStages = { ...sepflash.emptyCase(), stageCount: 11 };
    const none = new Float64Array(0);
    const tooManyStages = () => engine.optimize(elevenStages, none, {}, 0, 0, NaN, NaN, NaN, NaN,
      NaN);
    const notACase = () => engine.sweep([1], none, {}, 0, NaN, '', 0, 1);
    const notNumbers = () => engine.sweep(elevenStages, [1], {}, 0, NaN, '', 0, 1);
    assert.deepEqual([tooManyStages().thrown.code, tooManyStages().thrown.message],
      [1274, 'Number of separators 11 above limit of 10']);
    assert.equal(notACase().thrown.code, undefined);
    assert.match(notACase().thrown.message, /feedComposition as an array/);
    assert.match(engine.evaluateCase({ ...elevenStages, reservoirPressure: '1' }, '')
      .thrown.message, /reservoir_pressure as a number/);
    assert.match(notNumbers().thrown.message, /Float64Array/);
    assert.match(engine.evaluateCase(elevenStages, 'tpv').thrown.message, /"tpv"/);
    // A field of no columns, which once threw out of the engine.
    assert.equal(engine.fixedText(1, -1), '');

    // The API throws what the engine threw: loaded over an engine whose optimiser is handed the
    // case of eleven stages and whose sweep the other numbers, which the API itself never passes.
    const enginePath = require.resolve(path.join(build, 'site/sepflash-engine.js'));
    const factory = require(enginePath);
    require.cache[enginePath].exports = (options) => factory(options).then((module) => {
      const { optimize, sweep } = module;
      module.optimize = (fluid, ...rest) => optimize(elevenStages, ...rest);
      module.sweep = (fluid, stages, ...rest) => sweep(fluid, [1], ...rest);
      return module;
    });
    let faulty;
    try {
      faulty = await loadSepflash();
    } finally {
      require.cache[enginePath].exports = factory;
    }
    const worked = faulty.readCase(workedAnswers);
    assert.throws(() => faulty.optimize(worked), (error) => error instanceof faulty.FatalError
      && error.code === 1274 && error.message === 'Number of separators 11 above limit of 10');
    assert.throws(() => faulty.sweep(worked, 1), (error) => !(error instanceof faulty.FatalError)
      && error instanceof Error && /Float64Array/.test(error.message));

    // Each exception that left the engine used to leave its stack a little lower, and after some
    // 165 000 every call failed; 300 000 are well past that, with refused calls through the API
    // between: a fault of the train, and a request the library refuses.
    const fluid = sepflash.readCase(workedAnswers);
    const own = sepflash.run(fluid);
    const noStages = { ...fluid, stageCount: 0 };
    const memory = engine.HEAP8.length;
    for (let i = 0; i < 300000; ++i) {
      if (!(i % 2 ? tooManyStages() : notACase()).thrown) {
        assert.fail(`call ${i} did not come back thrown`);
      }
      if (i % 1000 === 0) {
        assert.throws(() => sepflash.run(noStages), sepflash.FatalError);
        assert.throws(() => sepflash.sweep(fluid, 3), RangeError);
      }
    }
    assert.equal(engine.HEAP8.length, memory, 'the engine\'s memory grew');
    assert.equal(engine.constants().maxStages, constants.maxStages);
    assert.ok(sameBits(sepflash.run(fluid), own));
  });

test('the studies take the options of Python\'s, with the native library\'s figures', async () => {
  const sepflash = await loadSepflash();
  const short = (values) => values.map((v) => (v === null ? null : sepflash.shortest(v)));

  // sepflash-sweep --optimize --max-vl4 10 on the volatile oil: its CSV's figures, and Python's
  // optimize(max_vl4=10) trains and faults.
  const volatileOil = sepflash.readCase(fs.readFileSync(path.join(root,
    'examples/volatile_oil.case')));
  const limited = sepflash.optimize(volatileOil, { maxVl4: 10 });
  assert.deepEqual(short(limited.case.stagePressure.slice(0, 3)), ['394.9', '34.6', '14.7']);
  assert.deepEqual(short(limited.case.stageTemperature.slice(0, 3)), ['100', '85', '106.93']);
  const r = limited.result;
  assert.deepEqual(short([r.oilFormationVolumeFactor, r.stockTankOilGravity, r.gasOilRatio,
    r.vaporPressureVl4, r.trueVaporPressure]), ['2.4657981', '46.481613', '2073.5396',
    '9.999986', null]);
  assert.deepEqual([limited.limitActive, limited.trains, limited.faults], [true, 5730, 204]);
  assert.ok(sameBits(sepflash.run(limited.case, { vl4: true }).vaporPressureVl4,
    r.vaporPressureVl4));

  // sepflash-sweep --points 3 --tvp --vl4 --pb on the worked case.
  const fluid = sepflash.readCase(workedAnswers);
  const points = sepflash.sweep(fluid, 1, null, null, 3, { tvp: true, vl4: true, pb: true });
  assert.deepEqual(points.map((p) => short([p.stageValues[0], p.result.trueVaporPressure,
    p.result.vaporPressureVl4, p.result.bubblePointPressure])), [
    ['125', '22.179087', '13.70704', '2375.2554'],
    ['1062.5', '20.142561', '9.561488', '2440.3828'],
    ['2000', '19.794348', '8.877343', '2447.9314'],
  ]);
  const [beyond] = points[1].result.warnings;
  assert.match(String(beyond), /Standing's correlation beyond its data/);
  assert.deepEqual([beyond.code, beyond.subject],
    ['bubble-point-extrapolated', 'bubble_point_pressure']);
  // Each figure only where asked for; jobs gives the same points; vary and maxTemperature.
  const plain = sepflash.sweep(fluid, 1, null, null, 3, { vl4: true, jobs: 4 });
  assert.deepEqual(short(plain.map((p) => p.result.vaporPressureVl4)),
    ['13.70704', '9.561488', '8.877343']);
  assert.ok(plain.every((p) => p.result.bubblePointPressure === null
    && p.result.trueVaporPressure === null));
  const heated = sepflash.grid(fluid, [1, null, null, 2], [2, null, null, 3],
    { vary: 'temperature', maxTemperature: 150, pb: true });
  assert.deepEqual(heated.map((p) => p.stageValues), [[75, 60], [75, 105], [75, 150],
    [150, 60], [150, 105], [150, 150]]);
  assert.ok(heated.every((p) => p.result.bubblePointPressure > 0));

  const outcomes = sepflash.runMany([fluid, { ...fluid, stageCount: 0 }], { tvp: true });
  assert.ok(sameBits(outcomes[0], sepflash.run(fluid, { tvp: true })));
  assert.ok(outcomes[1] instanceof sepflash.FatalError && outcomes[1].code === 2100);
});

test('a sweep\'s plot and CSV are the bytes of sepflash-sweep --svg and --csv', async () => {
  const sepflash = await loadSepflash();
  // sepflash-sweep --stage 1 --csv worked-sweep.csv --svg worked-sweep.svg worked.case, as the
  // native tool writes them.
  const fixture = (name) => fs.readFileSync(path.join(root, 'web/tests/fixtures', name), 'utf8');
  const points = sepflash.sweep(sepflash.readCase(workedAnswers), 1);
  assert.equal(points.svg(), fixture('worked-sweep.svg'));
  assert.equal(points.csv(), fixture('worked-sweep.csv'));
  assert.throws(() => sepflash.grid(sepflash.readCase(workedAnswers), [1, null, null, 2],
    [2, null, null, 2]).svg(), /sweep one stage/);
  const optimum = sepflash.optimize(sepflash.readCase(workedAnswers));
  assert.match(optimum.svg(), /^<\?xml version="1.0" encoding="UTF-8"\?>\n<svg /);
});

test('fit, with sepflash-fit\'s figures', async () => {
  const sepflash = await loadSepflash();
  // Tests the method made of the worked case, whose molecular weight is 218, from a start at
  // 240: the figures shortest, so that each reads back as the method's single.
  const tests = `stage_1_pressure,stage_1_temperature,stage_2_pressure,stage_2_temperature,\
stage_3_pressure,stage_3_temperature,oil_formation_volume_factor,stock_tank_oil_gravity,\
gas_oil_ratio,separator_gas_gravity,stage_1_gas_oil_ratio,stage_2_gas_oil_ratio,\
stage_3_gas_oil_ratio
100,75,14.7,60,,,1.4295589,41.22336,749.82086,0.8721198,691.03735,58.783573,
400,90,14.7,60,,,1.4536477,40.621628,781.1578,0.9154728,541.8085,239.34932,
600,100,60,80,14.7,60,1.4135981,41.704407,727.77954,0.8451978,463.0608,219.92296,44.79569
`;
  const truth = sepflash.readCase(workedAnswers);
  const start = { ...truth, plusMolecularWeight: 240 };
  const fitted = sepflash.fit(start, tests);
  assert.ok(sameBits(fitted.case, truth));
  assert.deepEqual([fitted.molecularWeight, fitted.objectiveBefore, fitted.objectiveAfter,
    fitted.candidates, fitted.trains, fitted.faults, fitted.warnings],
  [218, 0.06676048010436607, 0, 79, 240, 0, []]);
  assert.equal(fitted.figures.length, 19);
  assert.ok(fitted.figures.every((f) => f.after === f.measured && f.residualAfter === 0));
  assert.deepEqual(fitted.figures[0], {
    test: 1, line: 2, figure: 'oil_formation_volume_factor', weight: 1,
    measured: fitted.figures[0].measured, before: fitted.figures[0].before,
    after: fitted.figures[0].after, residualBefore: -0.023505902972554473, residualAfter: 0,
  });
  assert.deepEqual([sepflash.shortest(fitted.figures[0].measured),
    sepflash.shortest(fitted.figures[0].before)], ['1.4295589', '1.3959558']);

  // sepflash-fit --sg --sg-min 0.8 --sg-max 0.9.
  const both = sepflash.fit(start, new TextEncoder().encode(tests),
    { sg: true, sgMin: 0.8, sgMax: 0.9, jobs: 2 });
  assert.deepEqual([sepflash.shortest(both.molecularWeight),
    sepflash.shortest(both.specificGravity), both.objectiveAfter, both.candidates, both.trains,
    both.figures[0].residualAfter],
  ['218.1', '0.852', 1.4719424271367724e-05, 438, 1317, -0.00015610395222351818]);
  assert.throws(() => sepflash.fit(start, tests, { sgMin: 0.8 }),
    (error) => error instanceof RangeError && /it is not fitted/.test(error.message));
});

test('a grid of as many points as a grid may hold', async () => {
  const sepflash = await loadSepflash();
  const fluid = sepflash.readCase(workedAnswers);
  const own = sepflash.run(fluid);
  assert.equal(sepflash.MAX_GRID_POINTS, 1000 * 1000);
  assert.throws(() => sepflash.grid(fluid, [1, null, null, 1000], [2, null, null, 1001]),
    (error) => error instanceof RangeError && /1001000 points are more than the 1000000/
      .test(error.message));
  const grid = sepflash.grid(fluid, [1, null, null, 1000], [2, null, null, 1000]);
  assert.equal(grid.length, 1000 * 1000);
  assert.equal(grid[999999].index, 999999);
  // The engine works it out a block at a time: a point of a late block is that of a grid whose
  // first row is the point's row.
  const late = grid[876543];
  const row = sepflash.grid(fluid, [1, late.stageValues[0], late.stageValues[0] * 2, 2],
    [2, null, null, 1000]);
  assert.ok(sameBits({ ...row[543], index: late.index }, late));
  assert.ok(sameBits(sepflash.run(fluid), own));
});

test('the studies carry their doubts, in the study\'s words', async () => {
  const sepflash = await loadSepflash();
  const fluid = sepflash.readCase(workedAnswers);
  const points = sepflash.sweep(fluid, 2, 10, 100, 10);
  assert.equal(points.length, 10);
  assert.deepEqual(points.warnings.map((w) => [w.code, w.subject]).slice(0, 2),
    [['last-stage-swept', 'stage_2'], ['optimum-at-range-end', 'stage_2']]);
  const found = sepflash.optimize(fluid, { maxTvp: 1 });
  assert.equal(found.case, null);
  const infeasible = found.warnings.find((w) => w.code === 'limit-infeasible');
  assert.match(String(infeasible), /the lowest reached there: 4\.643385 psia\): raise the limit/);
  assert.ok(found.warnings.every((w) => w.about === 'study' && !String(w).includes('--')));
  // A request's problem in the API's own words.
  assert.throws(() => sepflash.optimize(fluid, { stages: [2] }),
    /stage 2 is the case's last stage, which optimize never varies/);
});

test('a request\'s problem is worded in the caller\'s words for its parts', async () => {
  const sepflash = await loadSepflash();
  const fluid = sepflash.readCase(workedAnswers);
  assert.throws(() => sepflash.optimize(fluid, { stages: [2],
    words: { stage: 'Stage ', optimizer: 'the optimiser' } }),
  /^RangeError: Stage 2 is the case's last stage, which the optimiser never varies/);
  const flat = { ...fluid, stagePressure: [0, ...fluid.stagePressure.slice(1)] };
  assert.throws(() => sepflash.sweep(flat, 1, null, 10, 5, { words: { start: 'From' } }),
    /give From$/);
  assert.throws(() => sepflash.sweep(fluid, 1, null, null, 5, { words: { from: 'x' } }),
    TypeError);
});
