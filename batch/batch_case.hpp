#pragma once

// One case of a batch: read from its file, run through the train, and its rows as the batch's
// outputs write them. Pure but for reading the case file: many threads run cases at once.

#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash {

struct BatchCase {
    std::string path;  // as given
    bool ok = false;
    // For a case that ended in a fatal error: its code and message (the message without the
    // blank that ends an arithmetic fault's). A file that cannot be read has no code and the
    // system's reason as its message.
    std::string code;
    std::string message;
    TrainResult result;                 // meaningful when ok
    std::vector<std::string> warnings;  // the reader's, the case's and the result's
    std::string report;                 // the "Results" bytes, when asked for and ok
};

// Reads and runs the case at path; never throws for the case's own faults.
BatchCase runBatchCase(const std::string& path, bool withReport);

inline constexpr std::string_view kCsvHeader =
    "case,status,code,message,oil_formation_volume_factor,stock_tank_oil_gravity,gas_oil_ratio,"
    "separator_gas_gravity,separator_gas_heating_value,stock_tank_oil_moles,warnings";
inline constexpr std::string_view kStagesHeader =
    "case,stage,pressure,temperature,vapor_fraction,iteration_count,converged,gas_moles,"
    "gas_gravity,gas_heating_value,gas_oil_ratio";

// The case's row of the main CSV, and its rows of the stages CSV, each with its CR LF; numbers
// in the shortest decimal that reads back as the same single, a figure that is not a number
// left empty.
void appendCsvRow(std::string& out, const BatchCase& c);
void appendStageRows(std::string& out, const BatchCase& c);
// The case as one line of JSON, with the CSV's names as keys, the warnings as a list and the
// stages as a list of objects with the stages CSV's names; a figure that is not a number is
// null.
void appendJsonLine(std::string& out, const BatchCase& c);

}  // namespace sepflash
