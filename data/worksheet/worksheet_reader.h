#pragma once
// The worksheet file's reader: a record stream into the current document, a
// linked file's values into the @LINK cache, or a file's range names.
#include <string>
#include <vector>

#include "data/worksheet/record_stream.h"
#include "engine/store/records.h"

namespace krv {

// How one read treats the records, and what it met.
struct TReadContext {
    bool merge = false;      // cells at their file position plus the offsets
    bool link = false;       // values go to the @LINK cache, nothing to the sheet
    bool external = false;   // an external sheet: no names, no sheet settings
    bool valuesOnly = false; // formulas as their values, text results as labels
    int arithmetic = 0;      // 2 add, 3 subtract, otherwise replace
    bool quiet = false;      // no messages (link and external reads)
    // The file cells taken (normalised), in file coordinates.
    TRangeRec window{0, 0, MaxCols - 1, MaxRows - 1};
    bool sourceGiven = false; // a merge of part of the file: its names and flags stay out
    std::string sourceName;  // a range name of the file that sets the window
    std::string fileName;    // the file's own name, for the messages
    int targetRow = 0, targetCol = 0;
    int rowOffset = 0, colOffset = 0;

    int highRow = 0, highCol = 0;   // the highest position a merge placed a cell
    bool truncated = false;         // the file ended inside the stream
    bool outOfMemory = false;
    bool invalidFormula = false;    // a formula was dropped
    bool focusActivePane = false;   // CURSORW12 = 2
    bool placementFailed = false;   // a cell position outside the sheet
    std::string runtimeFailure;     // "Error at Record:" text of a record whose reading failed
    // The cells given formulas in file form, in the order they were read.
    std::vector<PoolRef> fileFormulas;
};

// Reads a record stream into the current document by the context's mode.
// Stops at the end of the stream or when CalcError is set.
void ReadWorksheetStream(TRecordInput& in, TReadContext& ctx);

// The range names of a stream as "NAME: A1..B2" (at most 16 characters);
// the hidden "G!" entry is left out.
void ReadStreamNames(TRecordInput& in, std::vector<std::string>& list);

// What the load check makes of a formula's code.
enum TCodeCheck : uint8_t {
    CodeRefused,
    CodeSound,
    // Sound as far as it goes before the arguments of the user functions
    // it calls are known.
    CodeAwaitsFunctions,
};

// The load check of a formula's code (bytes 0..END, file form): every token
// whole, the stack never short, one value left at its only END. A call of a
// user function takes callArgs[its index byte] values (a call of a function
// the file does not name takes none); with callArgs nullptr the count stops
// at the first call. The stack after a range-defined function is the named
// range's, not counted.
TCodeCheck CheckFormulaCode(const uint8_t* code, int size, const uint8_t* callArgs);

} // namespace krv
