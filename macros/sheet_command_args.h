#pragma once
// What the cell, range, data and settings commands share: their arguments
// read in order, and the refusals that stop the macro before anything changes.
#include <string>

#include "engine/store/records.h"

namespace krv {

// Reads a command's arguments one after another. A range text that does not
// parse, or a required range left empty, marks the command bad; the rest of
// its arguments are still read so the line stays in step.
class TCommandArgs {
public:
    TRangeRec Range(bool required = true);
    double Number();
    int32_t Int();
    std::string Text();
    // True (and the macro stopped with the syntax error) when a range was bad
    // or the macro was broken off while the arguments were read.
    bool Refused() const;

private:
    bool bad_ = false;
};

// The box of a corner and a size.
TRangeRec BoxAt(int row, int col, int rows, int cols);
// On a protected sheet: true, after stopping the macro with "Protected Cell"
// at the macro cell, when a position of the range is locked or (with
// positions, the command makes cells there) holds no cell.
bool ProtectedTarget(const TRangeRec& range, bool positions = true);

} // namespace krv
