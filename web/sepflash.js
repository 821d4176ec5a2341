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
//
// Each call takes the options of the Python function of its name, in JavaScript's case
// (max_tvp is maxTvp), as an object after its other arguments: an option the call does not
// take, or a value of the wrong type, throws TypeError naming it; a value out of its range,
// RangeError. What the engine cannot do throws FatalError (its code and message), or an Error
// with a message, such as when its memory runs out; the engine goes on working after either.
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

  function textBytes(text, what) {
    if (typeof text === 'string' || text instanceof Uint8Array) {
      return text;
    }
    if (text instanceof ArrayBuffer) {
      return new Uint8Array(text);
    }
    throw new TypeError(`${what} must be a string, a Uint8Array or an ArrayBuffer`);
  }

  const answerBytes = (answers) => textBytes(answers, 'answers');

  function aNumber(value, what) {
    if (typeof value !== 'number') {
      throw new TypeError(`${what} must be a number, not ${typeof value}`);
    }
    return value;
  }

  function checkReal(value, what) {
    aNumber(value, what);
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

  // How a refused value is named in a message: a string quoted, a number as it is.
  const shown = (value) => (typeof value === 'string' ? `'${value}'`
    : typeof value === 'number' ? String(value) : value === null ? 'null' : typeof value);

  // A stage or a count of points: a whole number, which the library counts in 32 bits. One
  // beyond them is out of every range the library has, and is refused here, by its own value,
  // before it could become another number on the way.
  function whole(value, what) {
    if (!Number.isInteger(value)) {
      throw new TypeError(`${what} takes a whole number, not ${shown(value)}`);
    }
    if (value < -(2 ** 31) || value >= 2 ** 31) {
      throw new RangeError(`${what} ${value} is out of range`);
    }
    return value;
  }

  // The kinds of value an option takes; each checks a value given and returns what the call
  // passes on. null (or undefined) for a real or the stages is the default, as None is Python's.
  const OPTION_KINDS = {
    flag(value, name) {
      if (typeof value !== 'boolean') {
        throw new TypeError(`${name} takes true or false, not ${shown(value)}`);
      }
      return value;
    },
    real(value, name) {
      return optionalReal(value, name) ?? null;
    },
    // The engine runs on one thread, whatever the number asked for: the studies give the same
    // bits on any number, so a call written for Python's threads gives the same figures here.
    jobs(value, name) {
      if (!Number.isInteger(value)) {
        throw new TypeError(`${name} takes a whole number, not ${shown(value)}`);
      }
      if (value < 0) {
        throw new RangeError(`${name} must be 0 (every core) or a positive number of threads`);
      }
      return value;
    },
    stages(value, name) {
      if (value === null) {
        return null;
      }
      if (!Array.isArray(value)) {
        throw new TypeError(`${name} takes an array of stage numbers or null, not ${shown(value)}`);
      }
      return value.map((stage, i) => whole(stage, `${name}[${i}]`));
    },
  };

  // One of a few words: vary's and the objective's.
  function choice(...words) {
    const listed = words.map((word) => `'${word}'`);
    const or = `${listed.slice(0, -1).join(', ')} or ${listed[listed.length - 1]}`;
    return (value, name) => {
      if (typeof value !== 'string') {
        throw new TypeError(`${name} takes ${or}, not ${shown(value)}`);
      }
      if (!words.includes(value)) {
        throw new RangeError(`${name} must be ${or}, not ${shown(value)}`);
      }
      return words.indexOf(value);
    };
  }
  const VARY = choice('pressure', 'temperature');
  const OBJECTIVE = choice('api', 'fvf');

  // The options given to a call, each checked by its kind in the table: { name: what the call
  // passes on }, those not given (or undefined) left out. An option the call does not take is
  // refused, by its name, as Python refuses a keyword it does not know.
  function optionsOf(call, options, table) {
    if (options === undefined || options === null) {
      return {};
    }
    if (typeof options !== 'object' || Array.isArray(options)) {
      throw new TypeError(`${call} takes its options as an object, not ${shown(options)}`);
    }
    const taken = {};
    for (const [name, value] of Object.entries(options)) {
      if (!Object.prototype.hasOwnProperty.call(table, name)) {
        throw new TypeError(`${call} takes no option '${name}': it takes `
          + `${Object.keys(table).join(', ')}`);
      }
      if (value !== undefined) {
        taken[name] = table[name](value, name);
      }
    }
    return taken;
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

  // The engine's calls, each of which returns what it threw as { thrown }, never letting an
  // exception cross (bindings.cpp says why): here it is thrown as a JavaScript error, a
  // FatalError where the engine's was one, an Error with its message otherwise.
  const ENGINE_CALLS = [
    'constants', 'componentNames', 'evaluateAnswers', 'evaluateCase', 'readCase', 'answerRecords',
    'caseWarnings', 'resultsReport', 'toAnswers', 'fixedText', 'shortest', 'sweep', 'optimize',
    'fit',
  ];

  function thrownError(thrown) {
    if (thrown.code !== undefined) {
      return new FatalError(thrown);
    }
    return new Error(thrown.message);
  }

  function guardedEngine(module) {
    const engine = {};
    for (const name of ENGINE_CALLS) {
      const call = module[name];
      engine[name] = (...args) => {
        const returned = call(...args);
        if (returned !== null && typeof returned === 'object' && returned.thrown) {
          throw thrownError(returned.thrown);
        }
        return returned;
      };
    }
    return engine;
  }

  // The points of a sweep or a grid the engine works out in one call: a block's numbers, some
  // twenty megabytes at most (of ten stages), rather than a whole grid's, which would not fit
  // its memory.
  const SWEEP_BLOCK = 4096;

  function make(module) {
    const engine = guardedEngine(module);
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

    // The options of each call, as Python's keywords of the same call, in JavaScript's case.
    // The figures beyond the five answers are asked for by their words in the figure table
    // (tvp, vl4, pb), as the tools' options and Python's keywords name them; a run also takes
    // stageFigures, and a study jobs.
    const figureOptions = {};
    for (const f of figureTable.case) {
      if (f.optional && f.option) {
        figureOptions[f.option] = OPTION_KINDS.flag;
      }
    }
    const RUN_OPTIONS = { stageFigures: OPTION_KINDS.flag, ...figureOptions };
    const RUN_MANY_OPTIONS = { jobs: OPTION_KINDS.jobs, ...RUN_OPTIONS };
    const SWEEP_OPTIONS = {
      vary: VARY, maxTemperature: OPTION_KINDS.real, jobs: OPTION_KINDS.jobs, ...figureOptions,
    };
    const OPTIMIZE_OPTIONS = {
      stages: OPTION_KINDS.stages,
      objective: OBJECTIVE,
      minimum: OPTION_KINDS.real,
      maximum: OPTION_KINDS.real,
      vary: VARY,
      maxTvp: OPTION_KINDS.real,
      maxVl4: OPTION_KINDS.real,
      maxTemperature: OPTION_KINDS.real,
      jobs: OPTION_KINDS.jobs,
    };
    const FIT_OPTIONS = {
      sg: OPTION_KINDS.flag,
      mwMin: OPTION_KINDS.real,
      mwMax: OPTION_KINDS.real,
      sgMin: OPTION_KINDS.real,
      sgMax: OPTION_KINDS.real,
      jobs: OPTION_KINDS.jobs,
    };

    // The engine's bits of the figures asked for: bit i for the case figure i of the table.
    function figureBits(taken) {
      let bits = 0;
      figureTable.case.forEach((f, i) => {
        if (f.optional && f.option && taken[f.option]) {
          bits |= 2 ** i;
        }
      });
      return bits;
    }

    // { case, result, error, warnings } of the engine's { numbers, warnings, error }.
    function evaluationOf(e) {
      const n = new Numbers(e.numbers);
      const fluid = n.next() ? n.fluidCase(COMPONENT_COUNT, MAX_STAGES) : null;
      const result = n.next() ? n.result(COMPONENT_COUNT, figureTable) : null;
      return { case: fluid, result, error: fatal(e.error), warnings: e.warnings || [] };
    }

    function evaluateTaken(source, taken) {
      const stageFigures = !!taken.stageFigures;
      const bits = figureBits(taken);
      if (source !== null && typeof source === 'object' && !(source instanceof Uint8Array)
          && !(source instanceof ArrayBuffer)) {
        const evaluation = evaluationOf(engine.evaluateCase(packed(source), stageFigures, bits));
        evaluation.case.readerWarnings = source.readerWarnings || [];
        const reader = evaluation.case.readerWarnings.map((text) => ({ about: 'answers', text }));
        evaluation.warnings = reader.concat(evaluation.warnings);
        return evaluation;
      }
      return evaluationOf(engine.evaluateAnswers(answerBytes(source), stageFigures, bits));
    }

    // An evaluation whole, which never throws for the case or its train: { case, result, error,
    // warnings }, warnings [{ about, text }] with about 'answers', 'input', 'result' or 'figure'.
    // From answers, the case is null when they could not be read.
    function evaluate(source, options = {}) {
      return evaluateTaken(source, optionsOf('evaluate', options, RUN_OPTIONS));
    }

    // A result with the warnings of its evaluation, as run gives it; or the evaluation's error.
    function runResult(evaluation) {
      if (evaluation.error) {
        return evaluation.error;
      }
      evaluation.result.warnings = evaluation.warnings.map((w) => w.text);
      return evaluation.result;
    }

    function stagesSwept(call, fluid, stages, options) {
      const taken = optionsOf(call, options, SWEEP_OPTIONS);
      const fluidNumbers = packed(fluid);
      const stageNumbers = Float64Array.from(stages.flatMap(
        (s) => [s.stage, s.start ?? NaN, s.stop ?? NaN, s.points],
      ));
      const sweptBlock = (first) => engine.sweep(fluidNumbers, stageNumbers, taken.vary ?? 0,
        taken.maxTemperature ?? NaN, figureBits(taken), first, SWEEP_BLOCK);
      const points = [];
      let pointCount = 0;
      do {
        const swept = sweptBlock(points.length);
        if (swept.error) {
          throw new RangeError(swept.error);
        }
        pointCount = swept.pointCount;
        const errors = new Map(swept.errors.map((e) => [e.point, fatal(e.error)]));
        const warnings = new Map(swept.warnings.map((w) => [w.point, w.warnings]));
        const n = new Numbers(swept.numbers);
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
        if (n.numbers.length === 0) {
          break;
        }
      } while (points.length < pointCount);
      return points;
    }

    function sweptStage(stage, start, stop, points) {
      return {
        stage: whole(stage, 'stage'),
        start: optionalReal(start, 'start'),
        stop: optionalReal(stop, 'stop'),
        points: whole(points, 'points'),
      };
    }

    function gridStage(given, which) {
      if (!Array.isArray(given) || (given.length !== 3 && given.length !== 4)) {
        throw new TypeError(`the ${which} stage takes [stage, start, stop] or `
          + `[stage, start, stop, points], not ${shown(given)}`);
      }
      const [stage, start, stop, points = constants.defaultSweepPoints] = given;
      return sweptStage(stage, start, stop, points);
    }

    return Object.freeze({
      version: constants.version,
      COMPONENT_COUNT,
      MAX_STAGES,
      MAX_GRID_POINTS: constants.maxGridPoints,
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
        const outcome = runResult(evaluateTaken(fluid, optionsOf('run', options, RUN_OPTIONS)));
        if (outcome instanceof FatalError) {
          throw outcome;
        }
        return outcome;
      },

      // Every case run, in their order: for each its result, as run gives it, or the
      // FatalError that ended its train, which is never thrown. stageFigures, tvp, vl4 and pb as
      // for run; jobs as for the studies.
      runMany(cases, options = {}) {
        const taken = optionsOf('runMany', options, RUN_MANY_OPTIONS);
        if (cases === null || typeof cases !== 'object' || !(Symbol.iterator in cases)) {
          throw new TypeError(`runMany takes an iterable of cases, not ${shown(cases)}`);
        }
        const outcomes = [];
        for (const fluid of cases) {
          if (fluid === null || typeof fluid !== 'object' || fluid instanceof Uint8Array
              || fluid instanceof ArrayBuffer) {
            throw new TypeError(`runMany takes cases, not ${shown(fluid)}`);
          }
          outcomes.push(runResult(evaluateTaken(fluid, taken)));
        }
        return outcomes;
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
      // stageValues, result, error, atCaseValue }. options: vary, maxTemperature (where a range
      // of temperatures ends by default, deg F), tvp, vl4 and pb (each point's figure, as for
      // run) and jobs. Throws RangeError for a request the case cannot take.
      sweep(fluid, stage, start = null, stop = null, points = constants.defaultSweepPoints,
        options = {}) {
        return stagesSwept('sweep', fluid, [sweptStage(stage, start, stop, points)], options);
      },

      // Two stages' values, the inner varying fastest; each stage [stage, start, stop] or
      // [stage, start, stop, points]; at most MAX_GRID_POINTS points. options as for sweep.
      grid(fluid, outer, inner, options = {}) {
        return stagesSwept('grid', fluid, [gridStage(outer, 'outer'), gridStage(inner, 'inner')],
          options);
      },

      // The stage pressures (or temperatures) of the highest oil gravity (objective 'api') or
      // the lowest formation volume factor ('fvf'), on one thread: stages (counted from 1; null:
      // every stage but the last), minimum, maximum, vary. maxTvp [psia] keeps the true vapour
      // pressure at or below it, heating the last stage as far as maxTemperature where it
      // must, and maxVl4 the vapour pressure at V/L = 4 likewise: one of them, the result then
      // holding its figure. { case, result, trains, faults, limitActive }: case and result
      // null when no train of the search could be computed. Throws RangeError for a request
      // the case cannot take.
      optimize(fluid, options = {}) {
        const taken = optionsOf('optimize', options, OPTIMIZE_OPTIONS);
        if (taken.maxTvp != null && taken.maxVl4 != null) {
          throw new RangeError('maxTvp and maxVl4 each heat the last stage to meet their limit: '
            + 'give one of them');
        }
        const found = engine.optimize(packed(fluid), Float64Array.from(taken.stages ?? []),
          taken.objective ?? 0, taken.vary ?? 0, taken.minimum ?? NaN, taken.maximum ?? NaN,
          taken.maxTvp ?? NaN, taken.maxVl4 ?? NaN, taken.maxTemperature ?? NaN);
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

      // The case's heptanes-plus molecular weight (and with sg its specific gravity) fitted to
      // measured separator tests, as sepflash-fit fits it: tests is the text of its tests file
      // (a string, a Uint8Array or an ArrayBuffer); mwMin, mwMax, sgMin and sgMax bound the
      // search. { case (the fitted case, null when nothing could be fitted), molecularWeight,
      // specificGravity, objectiveBefore, objectiveAfter, candidates, trains, faults, warnings,
      // figures: [{ test, line, figure, weight, measured, before, after, residualBefore,
      // residualAfter }] }, each figure null where it could not be worked out. Throws
      // RangeError for a malformed tests file (with its line and column) or a request the case
      // cannot take.
      fit(fluid, tests, options = {}) {
        const taken = optionsOf('fit', options, FIT_OPTIONS);
        const fitted = engine.fit(packed(fluid), textBytes(tests, 'tests'), !!taken.sg,
          taken.mwMin ?? NaN, taken.mwMax ?? NaN, taken.sgMin ?? NaN, taken.sgMax ?? NaN);
        if (fitted.error) {
          throw new RangeError(fitted.error);
        }
        const readerWarnings = fluid.readerWarnings || [];
        let fittedCase = null;
        if (fitted.found) {
          fittedCase = new Numbers(fitted.numbers).fluidCase(COMPONENT_COUNT, MAX_STAGES);
          fittedCase.readerWarnings = readerWarnings;
        }
        return {
          case: fittedCase,
          molecularWeight: fittedCase && fittedCase.plusMolecularWeight,
          specificGravity: fittedCase && fittedCase.plusSpecificGravity,
          objectiveBefore: fitted.objectiveBefore,
          objectiveAfter: fitted.objectiveAfter,
          candidates: fitted.candidates,
          trains: fitted.trains,
          faults: fitted.faults,
          warnings: readerWarnings.concat(fitted.warnings),
          figures: fitted.figures,
        };
      },

      // A value as the report edits it with that many decimals (".9388", "1501.1"), asterisks
      // where it is too wide for the field or no finite single; the shortest text that reads
      // back as the single.
      fixedText(value, decimals) {
        aNumber(value, 'value');
        whole(decimals, 'decimals');
        const most = constants.fixedWidth - 2;
        if (decimals < 0 || decimals > most) {
          throw new RangeError(`decimals must be 0 to ${most}, not ${decimals}`);
        }
        return engine.fixedText(value, decimals);
      },
      shortest(value) {
        return engine.shortest(aNumber(value, 'value'));
      },
    });
  }

  // Loads the engine: a promise of the API. options go to the engine's factory (locateFile, to
  // say where sepflash-engine.wasm lies).
  return function loadSepflash(options = {}) {
    return engineFactory()(options).then(make);
  };
});
