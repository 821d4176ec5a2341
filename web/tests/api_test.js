// The JavaScript API and the case form against the console program: over every case file, what
// the page shows (the report's bytes, the error report, the warnings) must be what the program
// gives, and a case file opened into the form must run as the file does.
//
//   SEPFLASH_BUILD=build-web node --no-experimental-fetch web/tests/api_test.js [FOLDER...]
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
    const fields = caseForm.fieldsOf(read.records, read.error, sepflash.MAX_STAGES);
    const form = caseForm.answersOf(fields);
    if (read.records.length >= 15 && Number(read.records[14].value) <= sepflash.MAX_STAGES
        && form.empty.length === 0) {
      const fromForm = sepflash.evaluate(form.text);
      assert.ok(sameBits(fromForm.case, e.case), `${c.name}: the form's case`);
      assert.ok(sameBits(fromForm.result, e.result), `${c.name}: the form's result`);
      assert.deepEqual(fromForm.warnings, e.warnings, `${c.name}: the form's warnings`);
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
