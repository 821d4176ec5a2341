// sepflash in JavaScript: gas-oil separator flash calculations, exact in IEEE single precision,
// on the engine compiled to WebAssembly. The names are the Python module's, in JavaScript's case
// (read_case is readCase, results_report is resultsReport).
//
//   In a page, after <script src="sepflash-engine.js"> and <script src="sepflash.js">:
//     const sepflash = await loadSepflash();
//   In Node:
//     const sepflash = await require('./sepflash.js')();
//
//   const fluid = sepflash.readCase(answers);   // the dialogue's answers, one a line
//   const result = sepflash.run(fluid);
//   result.oilFormationVolumeFactor;            // bbl/STB
//   sepflash.resultsReport(fluid, result);      // Uint8Array: the bytes of "Results"
//
// Every number of a case or a result is the exact single the engine holds, as a JavaScript
// number; a number given is rounded to the nearest single, as the engine takes it. A case is a
// plain object: feedComposition (12 mole fractions, in the order of componentNames),
// plusMolecularWeight [lb/lb-mole], plusSpecificGravity (water = 1), stageCount (up to
// MAX_STAGES; at or below 0, no stages), reservoirPressure [psia], reservoirTemperature
// [deg F], stagePressure and stageTemperature (one value a stage, stage 1 first),
// standardPressure, standardTemperature.
// Answers may be a string or the bytes of a file (Uint8Array, ArrayBuffer).
(function (root, define) {
  if (typeof module === 'object' && module.exports) {
    module.exports = define(() => require('./sepflash-engine.js'));
  } else {
    root.loadSepflash = define(() => root.createSepflashEngine);
  }
})(typeof self !== 'undefined' ? self : this, function (engineFactory) {
  'use strict';

  // The largest magnitude the engine takes for a real: the largest single, plus just under half
  // a unit in its last place.
  const LARGEST_REAL = 3.4028235677973362e38;
  const SCALARS = [
    'plusMolecularWeight', 'plusSpecificGravity', 'reservoirPressure', 'reservoirTemperature',
    'standardPressure', 'standardTemperature',
  ];

  // The error that ended a reading or a train: the error report's message, code and status,
  // where it arose (context), the answer that failed (line, counted from 1, and text; null
  // for an error of the arithmetic) and the report as the program shows it on the console.
  class FatalError extends Error {
    constructor(error) {
      super(error.message);
      this.name = 'FatalError';
      this.code = error.code;
      this.status = error.status;
      this.context = error.context;
      this.line = error.line;
      this.text = error.text;
      this.report = error.report;
    }
  }

  function answerBytes(answers) {
    if (typeof answers === 'string' || answers instanceof Uint8Array) {
      return answers;
    }
    if (answers instanceof ArrayBuffer) {
      return new Uint8Array(answers);
    }
    throw new TypeError('answers must be a string, a Uint8Array or an ArrayBuffer');
  }

  function checkReal(value, what) {
    if (typeof value !== 'number') {
      throw new TypeError(`${what} must be a number, not ${typeof value}`);
    }
    if (!Number.isFinite(value) || Math.abs(value) > LARGEST_REAL) {
      throw new RangeError(`${what} must be a finite single, not ${value}`);
    }
  }

  function checkCase(fluid, maxStages, componentCount) {
    if (fluid === null || typeof fluid !== 'object') {
      throw new TypeError('a case must be an object');
    }
    // At or below 0 no stage is asked for, as the reader takes such a count.
    const count = fluid.stageCount;
    if (!Number.isInteger(count) || count < -(2 ** 31) || count > maxStages) {
      throw new RangeError(`stageCount must be a whole number up to ${maxStages}, not ${count}`);
    }
    const feed = fluid.feedComposition;
    if (!Array.isArray(feed) || feed.length !== componentCount) {
      throw new TypeError(`feedComposition must be an array of ${componentCount} numbers`);
    }
    feed.forEach((value, i) => checkReal(value, `feedComposition[${i}]`));
    for (const name of SCALARS) {
      checkReal(fluid[name], name);
    }
    for (const name of ['stagePressure', 'stageTemperature']) {
      const values = fluid[name];
      if (!Array.isArray(values) || values.length < Math.max(count, 0)
          || values.length > maxStages) {
        throw new TypeError(`${name} must be an array of stageCount to ${maxStages} numbers`);
      }
      values.forEach((value, i) => checkReal(value, `${name}[${i}]`));
    }
  }

  function optionalReal(value, what) {
    if (value !== undefined && value !== null) {
      checkReal(value, what);
    }
    return value;
  }

  const NULL_WHEN_NAN = (value) => (Number.isNaN(value) ? null : value);
  const camelCase = (name) => name.replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());

  // The numbers of a case, a result and a sweep as the engine lays them out (bindings.cpp),
  // copied out of the engine's memory, where the next call puts its own.
  class Numbers {
    constructor(view) {
      this.numbers = view.slice();
      this.at = 0;
    }

    next() {
      return this.numbers[this.at++];
    }

    take(count) {
      // A plain loop: Array.from of a typed array costs several times more.
      const values = new Array(count);
      for (let i = 0; i < count; ++i) {
        values[i] = this.numbers[this.at++];
      }
      return values;
    }

    fluidCase(componentCount, maxStages) {
      const c = { feedComposition: this.take(componentCount) };
      c.plusMolecularWeight = this.next();
      c.plusSpecificGravity = this.next();
      c.stageCount = this.next();
      c.reservoirPressure = this.next();
      c.reservoirTemperature = this.next();
      c.stagePressure = this.take(maxStages);
      c.stageTemperature = this.take(maxStages);
      c.standardPressure = this.next();
      c.standardTemperature = this.next();
      return c;
    }

    figures(table) {
      const figures = {};
      for (const { name, kind } of table) {
        const held = this.next();
        const value = this.next();
        if (held) {
          figures[name] = kind === 'flag' ? value !== 0 : kind === 'count' ? value
            : NULL_WHEN_NAN(value);
        }
      }
      return figures;
    }

    result(componentCount, figureTable) {
      const r = {};
      for (const name of ['oilFormationVolumeFactor', 'stockTankOilGravity', 'gasOilRatio',
        'separatorGasGravity', 'separatorGasHeatingValue', 'stockTankOilMoles',
        'stockTankOilDensity']) {
        r[name] = this.next();
      }
      r.oilComposition = this.take(componentCount);
      r.gasComposition = this.take(componentCount);
      const count = this.next();
      r.stages = [];
      for (let i = 0; i < count; ++i) {
        const s = {};
        s.pressure = this.next();
        s.temperature = this.next();
        s.vaporFraction = this.next();
        s.iterationCount = this.next();
        s.converged = this.next() !== 0;
        s.gasMoles = this.next();
        s.liquidComposition = this.take(componentCount);
        s.vaporComposition = this.take(componentCount);
        s.gasGravity = this.next();
        s.gasHeatingValue = this.next();
        s.gasOilRatio = this.next();
        s.cumulativeGasOilRatio = NULL_WHEN_NAN(this.next());
        s.liquidDensity = NULL_WHEN_NAN(this.next());
        s.shrinkageFactor = NULL_WHEN_NAN(this.next());
        s.figures = this.figures(figureTable.stage);
        r.stages.push(s);
      }
      r.figures = this.figures(figureTable.case);
      // Each figure worked out only when asked for, by its name in JavaScript's case: null
      // where it was not, or could not be worked out.
      for (const { name, field } of figureTable.optional) {
        r[field] = r.figures[name] ?? null;
      }
      return r;
    }
  }

  function packCase(c, maxStages, count) {
    const n = new Float64Array(count);
    let at = 0;
    const put = (value) => {
      n[at++] = value;
    };
    const putStages = (values) => {
      for (let i = 0; i < maxStages; ++i) {
        put(values[i] || 0);
      }
    };
    c.feedComposition.forEach(put);
    [c.plusMolecularWeight, c.plusSpecificGravity, c.stageCount, c.reservoirPressure,
      c.reservoirTemperature].forEach(put);
    putStages(c.stagePressure);
    putStages(c.stageTemperature);
    put(c.standardPressure);
    put(c.standardTemperature);
    return n;
  }

  // The figures are worked out again where they are wanted: a result's are left out.
  function packResult(r, figureTable) {
    const n = [r.oilFormationVolumeFactor, r.stockTankOilGravity, r.gasOilRatio,
      r.separatorGasGravity, r.separatorGasHeatingValue, r.stockTankOilMoles,
      r.stockTankOilDensity, ...r.oilComposition,
      ...r.gasComposition, r.stages.length];
    const noFigures = (table) => table.flatMap(() => [0, NaN]);
    for (const s of r.stages) {
      n.push(s.pressure, s.temperature, s.vaporFraction, s.iterationCount, s.converged ? 1 : 0,
        s.gasMoles, ...s.liquidComposition, ...s.vaporComposition, s.gasGravity,
        s.gasHeatingValue, s.gasOilRatio, s.cumulativeGasOilRatio ?? NaN,
        s.liquidDensity ?? NaN, s.shrinkageFactor ?? NaN, ...noFigures(figureTable.stage));
    }
    n.push(...noFigures(figureTable.case));
    return Float64Array.from(n);
  }

  function make(engine) {
    const constants = engine.constants();
    const MAX_STAGES = constants.maxStages;
    const COMPONENT_COUNT = constants.componentCount;
    const componentNames = Object.freeze(engine.componentNames());
    const figureTable = constants.figures;
    figureTable.optional = figureTable.case.filter((f) => f.optional)
      .map(({ name }) => ({ name, field: camelCase(name) }));
    // A case checked, as the engine takes it.
    const packed = (fluid) => {
      checkCase(fluid, MAX_STAGES, COMPONENT_COUNT);
      return packCase(fluid, MAX_STAGES, constants.caseNumbers);
    };
    const fatal = (error) => (error ? new FatalError(error) : null);
    // The words that ask for a figure beyond the five answers, as the tools' options and
    // Python's keywords name them: tvp, vl4, pb.
    const figureWords = figureTable.case.filter((f) => f.optional && f.option).map((f) => f.option);

    // The engine's arguments for the figures asked for: { stageFigures, tvp, ... }.
    function wanted(options) {
      const words = [];
      for (const [key, value] of Object.entries(options)) {
        if (key !== 'stageFigures' && !figureWords.includes(key)) {
          throw new TypeError(`no figure is asked for by '${key}': stageFigures, `
            + `${figureWords.join(', ')}`);
        }
        if (value && key !== 'stageFigures') {
          words.push(key);
        }
      }
      return [!!options.stageFigures, words];
    }

    // { case, result, error, warnings } of the engine's { numbers, warnings, error }.
    function evaluationOf(e) {
      const n = new Numbers(e.numbers);
      const fluid = n.next() ? n.fluidCase(COMPONENT_COUNT, MAX_STAGES) : null;
      const result = n.next() ? n.result(COMPONENT_COUNT, figureTable) : null;
      return { case: fluid, result, error: fatal(e.error), warnings: e.warnings || [] };
    }

    // An evaluation whole, which never throws: { case, result, error, warnings }, warnings
    // [{ about, text }] with about 'answers', 'input', 'result' or 'figure'. From answers, the
    // case is null when they could not be read.
    function evaluate(source, options = {}) {
      const [stageFigures, words] = wanted(options);
      if (source !== null && typeof source === 'object' && !(source instanceof Uint8Array)
          && !(source instanceof ArrayBuffer)) {
        const evaluation = evaluationOf(engine.evaluateCase(packed(source), stageFigures, words));
        evaluation.case.readerWarnings = source.readerWarnings || [];
        const reader = evaluation.case.readerWarnings.map((text) => ({ about: 'answers', text }));
        evaluation.warnings = reader.concat(evaluation.warnings);
        return evaluation;
      }
      return evaluationOf(engine.evaluateAnswers(answerBytes(source), stageFigures, words));
    }

    function stagesSwept(fluid, stages, { vary = 'pressure', tvp = false, maxTemperature } = {}) {
      optionalReal(maxTemperature, 'maxTemperature');
      const swept = engine.sweep(packed(fluid), stages, { vary, tvp: !!tvp, maxTemperature });
      if (swept.error) {
        throw new RangeError(swept.error);
      }
      const errors = new Map(swept.errors.map((e) => [e.point, fatal(e.error)]));
      const warnings = new Map(swept.warnings.map((w) => [w.point, w.warnings]));
      const n = new Numbers(swept.numbers);
      const points = [];
      while (n.at < n.numbers.length) {
        const index = n.next();
        const values = n.take(2).slice(0, stages.length);
        const atCaseValue = n.next() !== 0;
        const result = n.next() ? n.result(COMPONENT_COUNT, figureTable) : null;
        if (result) {
          result.warnings = (warnings.get(index) || []).map((w) => w.text);
        }
        points.push({
          index, stageValues: values, result, error: errors.get(index) || null, atCaseValue,
        });
      }
      return points;
    }

    function gridStage([stage, start, stop, points = 41], which) {
      if (!Number.isInteger(stage) || !Number.isInteger(points)) {
        throw new TypeError(`the ${which} stage takes [stage, start, stop] or `
          + '[stage, start, stop, points]');
      }
      return {
        stage, start: optionalReal(start, 'start'), stop: optionalReal(stop, 'stop'), points,
      };
    }

    return Object.freeze({
      version: constants.version,
      COMPONENT_COUNT,
      MAX_STAGES,
      componentNames,
      FatalError,

      // An all-zero case: no stages, every value 0.
      emptyCase() {
        return {
          feedComposition: new Array(COMPONENT_COUNT).fill(0),
          plusMolecularWeight: 0,
          plusSpecificGravity: 0,
          stageCount: 0,
          reservoirPressure: 0,
          reservoirTemperature: 0,
          stagePressure: new Array(MAX_STAGES).fill(0),
          stageTemperature: new Array(MAX_STAGES).fill(0),
          standardPressure: 0,
          standardTemperature: 0,
          readerWarnings: [],
        };
      },

      // The case the answers give, with readerWarnings (a line that held more than one value);
      // throws FatalError for an answer that cannot be read.
      readCase(answers) {
        const read = engine.readCase(answerBytes(answers));
        if (read.error) {
          throw new FatalError(read.error);
        }
        const fluid = new Numbers(read.numbers).fluidCase(COMPONENT_COUNT, MAX_STAGES);
        fluid.readerWarnings = read.warnings;
        return fluid;
      },

      // Each answer as the reader takes it, up to the first it cannot read:
      // { records: [{ question, line, value, null }], error }.
      answerRecords(answers) {
        const read = engine.answerRecords(answerBytes(answers));
        read.error = fatal(read.error);
        return read;
      },

      // The train's result: the five answers, stockTankOilMoles, stockTankOilDensity, the
      // compositions, stages, the warnings (the reader's, the input's, the result's, the
      // figures') and figures (by the tools' column names). stageFigures adds each stage's
      // cumulativeGasOilRatio, liquidDensity and shrinkageFactor; tvp the trueVaporPressure,
      // vl4 the vaporPressureVl4 and pb the bubblePointPressure [psia]; each null where it was
      // not asked for or could not be worked out. Throws FatalError for a fault of the train.
      run(fluid, options = {}) {
        const evaluation = evaluate(fluid, options);
        if (evaluation.error) {
          throw evaluation.error;
        }
        evaluation.result.warnings = evaluation.warnings.map((w) => w.text);
        return evaluation.result;
      },

      evaluate,

      // The lines the program writes on standard error for the evaluation: the note of its
      // error, then its warnings; not those of figures beyond the program's.
      diagnostics(evaluation) {
        const lines = [];
        if (evaluation.error && evaluation.error.context) {
          lines.push(constants.notePrefix + evaluation.error.context);
        }
        for (const warning of evaluation.warnings) {
          if (warning.about !== 'figure') {
            lines.push(constants.warningPrefix + warning.text);
          }
        }
        return lines;
      },

      // Suspicious input, one line each, as the program warns of it.
      caseWarnings(fluid) {
        return engine.caseWarnings(packed(fluid));
      },

      // The exact bytes the program writes to "Results" for the case and its result.
      resultsReport(fluid, result) {
        return engine.resultsReport(packed(fluid), packResult(result, figureTable));
      },

      // The answers of the dialogue that read back as the case, bit for bit, one a line.
      toAnswers(fluid) {
        return engine.toAnswers(packed(fluid));
      },

      // One stage's pressure (or, with vary 'temperature', temperature) at points values from
      // start to stop, defaults as sepflash-sweep's; a SweepPoint each, in order: { index,
      // stageValues, result, error, atCaseValue }. Throws RangeError for a request the case
      // cannot take.
      sweep(fluid, stage, start = null, stop = null, points = 41, options = {}) {
        const request = gridStage([stage, start, stop, points], 'swept');
        return stagesSwept(fluid, [request], options);
      },

      // Two stages' values, the inner varying fastest; each stage [stage, start, stop] or
      // [stage, start, stop, points].
      grid(fluid, outer, inner, options = {}) {
        return stagesSwept(fluid, [gridStage(outer, 'outer'), gridStage(inner, 'inner')], options);
      },

      // The stage pressures (or temperatures) of the highest oil gravity (objective 'api') or
      // the lowest formation volume factor ('fvf'), on one thread; maxTvp [psia] keeps the true
      // vapour pressure at or below it, heating the last stage as far as maxTemperature where
      // it must. { case, result, trains, faults, limitActive }: case and result null when no
      // train of the search could be computed. Throws RangeError for a request the case cannot
      // take.
      optimize(fluid, {
        stages = null, objective = 'api', minimum = null, maximum = null, vary = 'pressure',
        maxTvp = null, maxTemperature = null,
      } = {}) {
        if (objective !== 'api' && objective !== 'fvf') {
          throw new RangeError(`objective must be 'api' or 'fvf', not '${objective}'`);
        }
        if (vary !== 'pressure' && vary !== 'temperature') {
          throw new RangeError(`vary must be 'pressure' or 'temperature', not '${vary}'`);
        }
        const found = engine.optimize(packed(fluid), {
          stages, objective, vary,
          minimum: optionalReal(minimum, 'minimum'),
          maximum: optionalReal(maximum, 'maximum'),
          maxTvp: optionalReal(maxTvp, 'maxTvp'),
          maxTemperature: optionalReal(maxTemperature, 'maxTemperature'),
        });
        if (found.error) {
          throw new RangeError(found.error);
        }
        let optimumCase = null;
        let result = null;
        if (found.found) {
          const evaluation = evaluationOf(found.found);
          optimumCase = evaluation.case;
          result = evaluation.result;
          result.warnings = evaluation.warnings.map((w) => w.text);
        }
        return {
          case: optimumCase, result, trains: found.trains, faults: found.faults,
          limitActive: found.limitActive,
        };
      },

      // A value as the report edits it with that many decimals (".9388", "1501.1"); the
      // shortest text that reads back as the single.
      fixedText: (value, decimals) => engine.fixedText(value, decimals),
      shortest: (value) => engine.shortest(value),
    });
  }

  // Loads the engine: a promise of the API. options go to the engine's factory (locateFile, to
  // say where sepflash-engine.wasm lies).
  return function loadSepflash(options = {}) {
    return engineFactory()(options).then(make);
  };
});
