// The case form as answers: each field holds the text of one answer line, in the order the
// program asks its questions, so that running the form runs what a case file of those lines
// would, and a case file opened fills each field with the line its question read. The questions
// are the schema's case fields (sepflash.schema.caseFields), which are in the order of the
// dialogue. No DOM here: the page and the Node tests share it.
//
//   const form = caseForm.make(sepflash.schema);
//
// The fields, each by its field's JavaScript name:
//   { feedComposition: [12 texts], plusSpecificGravity, plusMolecularWeight,
//     stages: [{ stagePressure, stageTemperature }], reservoirPressure, reservoirTemperature,
//     standardPressure, standardTemperature, stageCountLine }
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

  function make(schema) {
    const rows = schema.caseFields;
    // The number of separators, whose answer is the stage table's rows; its answer line,
    // counted from 1.
    const countField = rows.find((row) => row.kind === 'count');
    const countLine = rows.indexOf(countField) + 1;
    // A stage's fields, by stage 1's rows; the most stages the rows hold.
    const stageFields = rows.filter((row) => row.stage === 1);
    const maxStages = Math.max(...rows.map((row) => row.stage));

    // Each answer line's field, in the order of the questions: the rows of the fields a case of
    // that many stages holds.
    function questions(stageCount) {
      return rows.filter((row) => row.stage <= stageCount);
    }

    function textOf(fields, question) {
      if (question === countField) {
        const line = fields.stageCountLine;
        const count = fields.stages.length;
        return line && line.count === count ? line.text : String(count);
      }
      if (question.stage > 0) {
        return fields.stages[question.stage - 1][question.javascript];
      }
      return question.index >= 0 ? fields[question.javascript][question.index]
        : fields[question.javascript];
    }

    function setText(fields, question, text) {
      if (question === countField) {
        return;
      }
      if (question.stage > 0) {
        fields.stages[question.stage - 1][question.javascript] = text;
      } else if (question.index >= 0) {
        fields[question.javascript][question.index] = text;
      } else {
        fields[question.javascript] = text;
      }
    }

    function emptyStage() {
      return Object.fromEntries(stageFields.map((row) => [row.javascript, '']));
    }

    function emptyFields(stageCount = 0) {
      const fields = { stages: [], stageCountLine: null };
      for (const row of rows) {
        if (row.stage > 0 || row === countField) {
          continue;
        }
        if (row.index >= 0) {
          (fields[row.javascript] || (fields[row.javascript] = []))[row.index] = '';
        } else {
          fields[row.javascript] = '';
        }
      }
      for (let s = 0; s < stageCount; ++s) {
        fields.stages.push(emptyStage());
      }
      return fields;
    }

    // The answers of the fields, one a line, and the questions whose fields are empty. A line
    // of blanks alone is no answer to the program, which skips it and gives the next line to
    // the question, so that every later answer would move up one: an empty field is answered
    // with a comma instead, no value, which leaves the program's 0.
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
    // the fields after it stay empty. The stages are as many as the file's number of
    // separators, 0 for a count at or below 0 and none while that answer is not read; a count
    // above the limit is refused by the reader.
    function fieldsOf(records, error) {
      const count = records[countLine - 1];
      const stageCount = count
        ? Math.max(0, Math.min(maxStages, parseInt(count.value, 10) || 0)) : 0;
      const fields = emptyFields(stageCount);
      const list = questions(stageCount);
      records.forEach((record, i) => {
        if (i < list.length) {
          setText(fields, list[i], record.line);
        }
      });
      if (count) {
        fields.stageCountLine = { text: count.line, count: stageCount };
      }
      if (error && error.text !== null && records.length < list.length) {
        setText(fields, list[records.length], error.text);
      }
      return fields;
    }

    return {
      countField, countLine, stageFields, maxStages, questions, emptyStage, emptyFields,
      answersOf, questionOfLine, fieldsOf,
    };
  }

  return { make };
});
