#pragma once

// The text of the front ends' rows: numbers in their shortest exact form, CSV fields, JSON
// strings, valid UTF-8, and the line end of every record.

#include "core/concat.hpp"
#include "core/line_end.hpp"
#include "report/data_text.hpp"
