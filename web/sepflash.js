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
// plain object of the case's fields (schema.caseFields), each by its JavaScript name and a
// list's members by their index: feedComposition (12 mole fractions, in the order of
// componentNames), plusSpecificGravity (water = 1), plusMolecularWeight [lb/lb-mole], stageCount
// (up to MAX_STAGES; at or below 0, no stages), stagePressure [psia] and stageTemperature
// [deg F] (one value a stage, stage 1 first), reservoirPressure, reservoirTemperature,
// standardPressure, standardTemperature. A result holds each figure (schema.caseFigures, and in
// each of its stages schema.stageFigures) and each composition by its JavaScript name. A warning
// is a Warning, { about, code, subject, text }, whose string is its text.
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

  // A warning: what the program warns of, as a record. code is stable from one release to the
  // next (schema.warningCodes lists each with what it means); subject names what it is about in
  // the schema's names ("methane", "stage_2_pressure", "composition"); text is the program's line
  // without its "sepflash: warning: "; about is where it comes from: 'answers', 'input',
  // 'result', 'figure' or 'study' (a fit's own, which have no code or subject yet). As a string,
  // its text.
  class Warning {
    constructor({ about, code, subject, text }) {
      this.about = about;
      this.code = code;
      this.subject = subject;
      this.text = text;
    }

    toString() {
      return this.text;
    }
  }

  // The Warnings of the engine's records; a case made by a program may hold a line alone, an
  // answer's warning of an earlier version.
  const warningsOf = (records) => (records || []).map((w) => {
    if (w instanceof Warning) {
      return w;
    }
    return new Warning(typeof w === 'string'
      ? { about: 'answers', code: null, subject: null, text: w } : w);
  });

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

  const camelCase = (name) => name.replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());

  // The engine's calls, each of which returns what it threw as { thrown }, never letting an
  // exception cross (bindings.cpp says why): here it is thrown as a JavaScript error, a
  // FatalError where the engine's was one, an Error with its message otherwise.
  const ENGINE_CALLS = [
    'constants', 'schema', 'evaluateAnswers', 'evaluateCase', 'readCase', 'answerRecords',
    'caseWarnings', 'caseRows', 'resultsReport', 'toAnswers', 'fixedText', 'shortest', 'formatValue',
    'sweep',
    'sweepDoubts', 'sweepPlot', 'sweepCsv', 'optimize', 'fit',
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

  // The points of a sweep or a grid the engine works out in one call: a block's objects, rather
  // than a whole grid's, whose handles would crowd the engine's memory.
  const SWEEP_BLOCK = 4096;

  function deepFreeze(value) {
    if (value !== null && typeof value === 'object') {
      Object.values(value).forEach(deepFreeze);
      Object.freeze(value);
    }
    return value;
  }

  function make(module) {
    const engine = guardedEngine(module);
    const constants = engine.constants();
    // The library's schema: each case field, figure and composition a row, in the library's
    // order, with its names (the schema's, Python's and JavaScript's), label, units in each unit
    // system and decimals; the unit systems; the warnings' codes with what each means.
    const schema = deepFreeze(engine.schema());
    const MAX_STAGES = constants.maxStages;
    const COMPONENT_COUNT = constants.componentCount;
    const componentNames = schema.componentNames;
    const fatal = (error) => (error ? new FatalError(error) : null);

    // The case's lists, each from the rows of its members: a stage list holds a value a stage,
    // any other as many as it has rows.
    const countField = schema.caseFields.find((field) => field.kind === 'count');
    const lists = new Map();
    for (const field of schema.caseFields) {
      if (field.index >= 0) {
        const list = lists.get(field.javascript)
          || { name: field.javascript, length: 0, stages: field.stage > 0 };
        list.length = Math.max(list.length, field.index + 1);
        lists.set(field.javascript, list);
      }
    }

    function checkList(fluid, list, count) {
      const values = fluid[list.name];
      if (list.stages) {
        if (!Array.isArray(values) || values.length < Math.max(count, 0)
            || values.length > list.length) {
          throw new TypeError(`${list.name} must be an array of ${countField.javascript} to `
            + `${list.length} numbers`);
        }
      } else if (!Array.isArray(values) || values.length !== list.length) {
        throw new TypeError(`${list.name} must be an array of ${list.length} numbers`);
      }
      values.forEach((value, i) => checkReal(value, `${list.name}[${i}]`));
    }

    function checkCase(fluid) {
      if (fluid === null || typeof fluid !== 'object') {
        throw new TypeError('a case must be an object');
      }
      // At or below 0 no stage is asked for, as the reader takes such a count.
      const count = fluid[countField.javascript];
      if (!Number.isInteger(count) || count < -(2 ** 31) || count > MAX_STAGES) {
        throw new RangeError(`${countField.javascript} must be a whole number up to `
          + `${MAX_STAGES}, not ${count}`);
      }
      for (const field of schema.caseFields) {
        if (field.index === 0) {
          checkList(fluid, lists.get(field.javascript), count);
        } else if (field.index < 0 && field.kind === 'real') {
          checkReal(fluid[field.javascript], field.javascript);
        }
      }
    }

    // A case checked, as the engine takes it: a plain object of numbers made here, each list
    // full (a stage not given is 0), so that nothing the engine reads is the caller's own (a
    // getter) or can throw.
    function packed(fluid) {
      checkCase(fluid);
      const plain = {};
      for (const field of schema.caseFields) {
        const given = fluid[field.javascript];
        if (field.index < 0) {
          plain[field.javascript] = given;
        } else {
          const list = plain[field.javascript] || (plain[field.javascript] = []);
          list[field.index] = given[field.index] ?? 0;
        }
      }
      return plain;
    }

    // What the report prints of a result, as the engine checks it against the case's train.
    function packedResult(result) {
      if (result === null || typeof result !== 'object') {
        throw new TypeError('a result must be an object');
      }
      const plain = {};
      for (const figure of schema.caseFigures) {
        if (figure.ask < 0) {
          plain[figure.javascript] = result[figure.javascript];
        }
      }
      for (const composition of schema.trainCompositions) {
        const values = result[composition.javascript];
        plain[composition.javascript] = Array.isArray(values) ? values.slice() : null;
      }
      return plain;
    }

    // The options that ask for figures beyond the five answers, each the word of its rows in
    // JavaScript's case (stage_figures is stageFigures, tvp is tvp): { option: word }. The
    // tools' options and Python's keywords are the same words.
    const asks = (rows) => Object.fromEntries(rows.filter((row) => row.ask >= 0 && row.option)
      .map((row) => [camelCase(row.option), row.option]));
    const RUN_ASKS = { ...asks(schema.stageFigures), ...asks(schema.caseFigures) };
    // The stage figures play no part in a sweep.
    const STUDY_ASKS = asks(schema.caseFigures);
    const flags = (words) => Object.fromEntries(Object.keys(words)
      .map((option) => [option, OPTION_KINDS.flag]));
    // The words the engine asks for, of the options taken.
    const askedOf = (taken, words) => Object.keys(words).filter((option) => taken[option])
      .map((option) => words[option]).join(' ');

    // The options of each call, as Python's keywords of the same call, in JavaScript's case; a
    // study also takes jobs.
    const RUN_OPTIONS = flags(RUN_ASKS);
    const RUN_MANY_OPTIONS = { jobs: OPTION_KINDS.jobs, ...RUN_OPTIONS };
    // A request's parts by a caller's own names, for its problems: the page words them by its
    // fields' labels. Each of stage, minimum, maximum, start, stop, maxTemperature and
    // optimizer a string; those not given keep the API's option names.
    const WORD_PARTS = ['stage', 'minimum', 'maximum', 'start', 'stop', 'maxTemperature',
      'optimizer'];
    const WORDS = (value, name) => {
      if (typeof value !== 'object' || value === null || Array.isArray(value)) {
        throw new TypeError(`${name} must be an object of words, not ${shown(value)}`);
      }
      for (const [part, word] of Object.entries(value)) {
        if (!WORD_PARTS.includes(part) || typeof word !== 'string') {
          throw new TypeError(`${name}.${part} is no word of a request's parts: they are `
            + `${WORD_PARTS.join(', ')}, each a string`);
        }
      }
      return value;
    };
    const SWEEP_OPTIONS = {
      vary: VARY, maxTemperature: OPTION_KINDS.real, jobs: OPTION_KINDS.jobs, ...flags(STUDY_ASKS),
      words: WORDS,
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
      words: WORDS,
    };
    const FIT_OPTIONS = {
      sg: OPTION_KINDS.flag,
      mwMin: OPTION_KINDS.real,
      mwMax: OPTION_KINDS.real,
      sgMin: OPTION_KINDS.real,
      sgMax: OPTION_KINDS.real,
      jobs: OPTION_KINDS.jobs,
    };

    // { case, result, error, warnings } of the engine's.
    const evaluationOf = (e) => ({
      case: e.case, result: e.result, error: fatal(e.error), warnings: warningsOf(e.warnings),
    });

    function evaluateTaken(source, taken) {
      const words = askedOf(taken, RUN_ASKS);
      if (source !== null && typeof source === 'object' && !(source instanceof Uint8Array)
          && !(source instanceof ArrayBuffer)) {
        const evaluation = evaluationOf(engine.evaluateCase(packed(source), words));
        evaluation.case.readerWarnings = warningsOf(source.readerWarnings);
        evaluation.warnings = evaluation.case.readerWarnings.concat(evaluation.warnings);
        return evaluation;
      }
      return evaluationOf(engine.evaluateAnswers(answerBytes(source), words));
    }

    // An evaluation whole, which never throws for the case or its train: { case, result, error,
    // warnings }, each warning a Warning, its about 'answers', 'input', 'result' or 'figure'.
    // From answers, the case is null when they could not be read.
    function evaluate(source, options = {}) {
      return evaluateTaken(source, optionsOf('evaluate', options, RUN_OPTIONS));
    }

    // A result with the warnings of its evaluation, as run gives it; or the evaluation's error.
    function runResult(evaluation) {
      if (evaluation.error) {
        return evaluation.error;
      }
      evaluation.result.warnings = evaluation.warnings.slice();
      return evaluation.result;
    }

    function stagesSwept(call, fluid, stages, options) {
      const taken = optionsOf(call, options, SWEEP_OPTIONS);
      const fluidCase = packed(fluid);
      const stageNumbers = Float64Array.from(stages.flatMap(
        (s) => [s.stage, s.start ?? NaN, s.stop ?? NaN, s.points],
      ));
      const words = askedOf(taken, STUDY_ASKS);
      const points = [];
      let pointCount = 0;
      // The optima as the library counts them: of equal values, the first point.
      let highestGravity = -1;
      let lowestVolumeFactor = -1;
      const best = { gravity: -Infinity, volumeFactor: Infinity };
      do {
        const swept = engine.sweep(fluidCase, stageNumbers, taken.words ?? {}, taken.vary ?? 0,
          taken.maxTemperature ?? NaN, words, points.length, SWEEP_BLOCK);
        if (swept.error) {
          throw new RangeError(swept.error);
        }
        pointCount = swept.pointCount;
        for (const p of swept.points) {
          if (p.result) {
            p.result.warnings = warningsOf(p.warnings);
            if (p.result.stockTankOilGravity > best.gravity) {
              best.gravity = p.result.stockTankOilGravity;
              highestGravity = p.index;
            }
            if (p.result.oilFormationVolumeFactor < best.volumeFactor) {
              best.volumeFactor = p.result.oilFormationVolumeFactor;
              lowestVolumeFactor = p.index;
            }
          }
          points.push({
            index: p.index, stageValues: p.stageValues, result: p.result, error: fatal(p.error),
            atCaseValue: p.atCaseValue,
          });
        }
        if (swept.points.length === 0) {
          break;
        }
      } while (points.length < pointCount);
      // What makes the optima doubtful, beside the points as a list's own property.
      points.warnings = warningsOf(engine.sweepDoubts(fluidCase, stageNumbers, taken.vary ?? 0,
        taken.maxTemperature ?? NaN, highestGravity, lowestVolumeFactor));
      // The library's plot of a sweep of one stage, the tools' very bytes: an SVG document.
      Object.defineProperty(points, 'svg', {
        value: () => {
          if (stages.length !== 1) {
            throw new RangeError('the plot of a grid is not drawn here: sweep one stage');
          }
          const figures = Float64Array.from(points.flatMap((p) => (p.result
            ? [p.stageValues[0], p.result.stockTankOilGravity, p.result.oilFormationVolumeFactor,
              p.result.gasOilRatio]
            : [p.stageValues[0], NaN, NaN, NaN])));
          return engine.sweepPlot(fluidCase, stageNumbers, taken.vary ?? 0,
            taken.maxTemperature ?? NaN, figures, highestGravity, lowestVolumeFactor);
        },
      });
      // The points as sepflash-sweep --csv writes them: its header and records, byte for byte.
      Object.defineProperty(points, 'csv', {
        value: () => engine.sweepCsv(fluidCase, stageNumbers, taken.vary ?? 0,
          taken.maxTemperature ?? NaN, words),
      });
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

    // The kinds of value, which the engine takes by their place.
    const KINDS = schema.kinds;

    return Object.freeze({
      version: constants.version,
      COMPONENT_COUNT,
      MAX_STAGES,
      MAX_GRID_POINTS: constants.maxGridPoints,
      componentNames,
      schema,
      FatalError,
      Warning,

      // An all-zero case: no stages, every value 0.
      emptyCase() {
        const fluid = {};
        for (const field of schema.caseFields) {
          if (field.index < 0) {
            fluid[field.javascript] = 0;
          } else {
            (fluid[field.javascript] || (fluid[field.javascript] = []))[field.index] = 0;
          }
        }
        fluid.readerWarnings = [];
        return fluid;
      },

      // The case the answers give, with readerWarnings (a line that held more than one value);
      // throws FatalError for an answer that cannot be read.
      readCase(answers) {
        const read = engine.readCase(answerBytes(answers));
        if (read.error) {
          throw new FatalError(read.error);
        }
        read.case.readerWarnings = warningsOf(read.warnings);
        return read.case;
      },

      // Each answer as the reader takes it, up to the first it cannot read:
      // { records: [{ question, line, value, null }], error }.
      answerRecords(answers) {
        const read = engine.answerRecords(answerBytes(answers));
        read.error = fatal(read.error);
        return read;
      },

      // The train's result: each figure of schema.caseFigures by its JavaScript name (the five
      // answers, stockTankOilMoles, stockTankOilDensity, ...), the compositions, stages (each
      // with the figures of schema.stageFigures and its compositions), the warnings (the
      // reader's, the input's, the result's, the figures') and figures (those the evaluation
      // holds, by the tools' column names). Each figure worked out only when asked for is null
      // where it was not asked for or could not be worked out: stageFigures asks for each
      // stage's cumulativeGasOilRatio, liquidDensity and shrinkageFactor, tvp for the
      // trueVaporPressure, vl4 the vaporPressureVl4 and pb the bubblePointPressure [psia], each
      // option the word of its rows (schema's option). Throws FatalError for a fault of the
      // train.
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

      // Suspicious input, a Warning each, as the program warns of it.
      caseWarnings(fluid) {
        return warningsOf(engine.caseWarnings(packed(fluid)));
      },

      // The exact bytes the program writes to "Results" for the case and its result, which must
      // be the case's own: an Error where what the report prints of it is not.
      resultsReport(fluid, result) {
        return engine.resultsReport(packed(fluid), packedResult(result));
      },

      // The rows sepflash-batch writes of answers (a case file's bytes or text) named name:
      // { csv, stages }, its --csv and --stages files for that one case, headers included, with
      // the figures that tvp, vl4 and pb ask for (the stages always with their figures).
      caseRows(answers, name, options = {}) {
        if (typeof name !== 'string') {
          throw new TypeError(`a case's name must be a string, not ${shown(name)}`);
        }
        const taken = optionsOf('caseRows', options, flags(STUDY_ASKS));
        return engine.caseRows(answerBytes(answers), name, askedOf(taken, STUDY_ASKS));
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
      // null when no train of the search could be computed; svg() the library's plot of it
      // against the case. Throws RangeError for a request the case cannot take.
      optimize(fluid, options = {}) {
        const taken = optionsOf('optimize', options, OPTIMIZE_OPTIONS);
        if (taken.maxTvp != null && taken.maxVl4 != null) {
          throw new RangeError('maxTvp and maxVl4 each heat the last stage to meet their limit: '
            + 'give one of them');
        }
        const found = engine.optimize(packed(fluid), Float64Array.from(taken.stages ?? []),
          taken.words ?? {},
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
          result.warnings = evaluation.warnings;
        }
        const svg = found.svg;
        return {
          case: optimumCase, result, trains: found.trains, faults: found.faults,
          limitActive: found.limitActive, warnings: warningsOf(found.warnings),
          // The library's plot of each stage at the case and at the optimum: an SVG document.
          svg: () => svg,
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
        const readerWarnings = warningsOf(fluid.readerWarnings);
        const fittedCase = fitted.case;
        if (fittedCase) {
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
          warnings: readerWarnings.concat(warningsOf(fitted.warnings)),
          figures: fitted.figures,
        };
      },

      // A value for people, as the tools' tables write it, through the library's one formatter:
      // kind as a row's ('real', 'count' or 'flag'), decimals decimals in width columns
      // (right-aligned; width 0: without blanks before it), asterisks where it does not fit,
      // "-" where there is no value (null or NaN), true or false for a flag. A row's own
      // decimals are those for people: formatValue(value, row.kind, 0, row.decimals).
      formatValue(value, kind = 'real', width = 0, decimals = 0) {
        if (value !== null) {
          aNumber(value, 'value');
        }
        if (!KINDS.includes(kind)) {
          throw new RangeError(`kind must be ${KINDS.map((k) => `'${k}'`).join(', ')}, not `
            + `${shown(kind)}`);
        }
        whole(width, 'width');
        whole(decimals, 'decimals');
        const most = constants.fixedWidth;
        if (width < 0 || width > most) {
          throw new RangeError(`width must be 0 to ${most}, not ${width}`);
        }
        if (decimals < 0 || decimals > most - 2) {
          throw new RangeError(`decimals must be 0 to ${most - 2}, not ${decimals}`);
        }
        return engine.formatValue(value ?? NaN, KINDS.indexOf(kind), width, decimals);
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
