// The case form as answers: each field holds the text of one answer line, in the order the
// program asks its questions, so that running the form runs what a case file of those lines
// would, and a case file opened fills each field with the line its question read. No DOM here:
// the page and the Node tests share it.
//
// The fields: { fractions: [12 texts], plusSpecificGravity, plusMolecularWeight,
//               stages: [{ pressure, temperature }], reservoirPressure, reservoirTemperature,
//               standardPressure, standardTemperature, stageCountLine }
// The stage table's rows are the number of separators; stageCountLine, the line a case file
// answered it with ("16#2 ! two"), stands for it while the rows are as many as it read.
(function (root, define) {
  if (typeof module === 'object' && module.exports) {
    module.exports = define();
  } else {
    root.caseForm = define();
  }
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  const COMPONENTS = 12;
  const CONDITIONS = ['reservoirPressure', 'reservoirTemperature', 'standardPressure',
    'standardTemperature'];

  // Each answer line's field, in the order of the questions: { key, stage?, index? }; the
  // number of stages has no field of its own, the stage table's rows being its answer.
  function questions(stageCount) {
    const list = [];
    for (let i = 0; i < COMPONENTS; ++i) {
      list.push({ key: 'fractions', index: i });
    }
    list.push({ key: 'plusSpecificGravity' }, { key: 'plusMolecularWeight' },
      { key: 'stageCount' });
    for (let s = 0; s < stageCount; ++s) {
      list.push({ key: 'pressure', stage: s }, { key: 'temperature', stage: s });
    }
    for (const key of CONDITIONS) {
      list.push({ key });
    }
    return list;
  }

  function textOf(fields, question) {
    switch (question.key) {
      case 'fractions':
        return fields.fractions[question.index];
      case 'stageCount': {
        const line = fields.stageCountLine;
        const count = fields.stages.length;
        return line && line.count === count ? line.text : String(count);
      }
      case 'pressure':
      case 'temperature':
        return fields.stages[question.stage][question.key];
      default:
        return fields[question.key];
    }
  }

  function setText(fields, question, text) {
    switch (question.key) {
      case 'fractions':
        fields.fractions[question.index] = text;
        break;
      case 'stageCount':
        break;
      case 'pressure':
      case 'temperature':
        fields.stages[question.stage][question.key] = text;
        break;
      default:
        fields[question.key] = text;
    }
  }

  function emptyFields(stageCount = 0) {
    const fields = { fractions: new Array(COMPONENTS).fill(''), stages: [], stageCountLine: null };
    fields.plusSpecificGravity = '';
    fields.plusMolecularWeight = '';
    for (const key of CONDITIONS) {
      fields[key] = '';
    }
    for (let s = 0; s < stageCount; ++s) {
      fields.stages.push({ pressure: '', temperature: '' });
    }
    return fields;
  }

  // The answers of the fields, one a line, and the questions whose fields are empty. A line of
  // blanks alone is no answer to the program, which skips it and gives the next line to the
  // question, so that every later answer would move up one: an empty field is answered with a
  // comma instead, no value, which leaves the program's 0.
  function answersOf(fields) {
    const list = questions(fields.stages.length);
    const empty = [];
    const lines = list.map((question) => {
      const text = textOf(fields, question);
      if (/[^ \t]/.test(text)) {
        return text;
      }
      empty.push(question);
      return ',';
    });
    return { text: lines.map((line) => `${line}\n`).join(''), empty };
  }

  // The question of answer line n (counted from 1) of answersOf(fields), or null.
  function questionOfLine(fields, n) {
    return questions(fields.stages.length)[n - 1] || null;
  }

  // The fields a case file gives: each the line its question read (records, as answerRecords
  // gives them), and the line that failed to read, if one did, in the field of its question;
  // the fields after it stay empty. The stages are as many as the file's number of separators,
  // 0 for a count at or below 0 and none while that answer is not read; a count above the
  // limit is refused by the reader.
  function fieldsOf(records, error, maxStages) {
    let stageCount = 0;
    if (records.length > 14) {
      stageCount = Math.max(0, Math.min(maxStages, parseInt(records[14].value, 10) || 0));
    }
    const fields = emptyFields(stageCount);
    const list = questions(stageCount);
    records.forEach((record, i) => {
      if (i < list.length) {
        setText(fields, list[i], record.line);
      }
    });
    if (records.length > 14) {
      fields.stageCountLine = { text: records[14].line, count: stageCount };
    }
    if (error && error.text !== null && records.length < list.length) {
      setText(fields, list[records.length], error.text);
    }
    return fields;
  }

  return { COMPONENTS, questions, emptyFields, answersOf, questionOfLine, fieldsOf };
});
