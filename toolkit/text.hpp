#pragma once

// The text of the front ends' rows and tables: numbers in their shortest exact form or in fixed
// fields, CSV fields, JSON strings, valid UTF-8, messages made of parts, and the line end of
// every record.

#include "core/concat.hpp"
#include "core/line_end.hpp"
#include "report/data_text.hpp"
#include "report/fixed_editing.hpp"
