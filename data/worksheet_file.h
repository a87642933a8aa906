#pragma once
// The worksheet file: one record syntax (opcode u16, length u16, data) in two
// parts. Section 1 is a plain WKS stream from BOF to EOF that any WKS reader
// understands; after the bytes 1A 00 follows our own tail, ended by EOF and
// 1A 1A. This module writes and reads the record stream; file_ops.h holds
// the procedures around it (backups, opening, merging, links).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/records.h"

namespace krv {

// Section 1 opcodes (the low byte; in a cell record the high byte is a colour).
enum WksOpcode : uint8_t {
    WksBof = 0x00,
    WksEof = 0x01,
    WksCalcMode = 0x02,
    WksCalcOrder = 0x03,
    WksSplit = 0x04,
    WksSync = 0x05,
    WksRange = 0x06,
    WksWindow1 = 0x07,
    WksColW1 = 0x08,
    WksWindow2 = 0x09,
    WksName = 0x0B,
    WksBlank = 0x0C,
    WksInteger = 0x0D,
    WksNumber = 0x0E,
    WksLabel = 0x0F,
    WksFormula = 0x10,
    WksTable = 0x18,
    WksQueryRange = 0x19,
    WksPrintRange = 0x1A,
    WksSortRange = 0x1B,
    WksSortKey1 = 0x1D,
    WksSortKey2 = 0x23,
    WksProtect = 0x24,
    WksFooter = 0x25,
    WksHeader = 0x26,
    WksSetup = 0x27,
    WksMarginsRec = 0x28,
    WksLabelFormat = 0x29,
    WksTitles = 0x2A,
    WksGraph = 0x2D,
    WksNamedGraph = 0x2E,
    WksCursorW12 = 0x31,
    WksString = 0x33,
    WksNName = 0x47,
};

// Section 2 record ids (whole words).
enum WksTailId : uint16_t {
    TailEof = 1,
    TailSheetNumbers = 7,
    TailCellAttr = 8,
    TailRowHeight = 10,
    TailColWidth = 11,
    TailSortKeys34 = 29,
    TailGraphX = 45,
    TailNamedGraphX = 46,
    TailSheetButton = 80,
    TailRegressX = 103,
    TailExtFunc = 105,
    TailSheetColors = 110,
    TailPageMargins = 112,
    TailTabName = 114,
    TailTypeface = 116,
    TailSheetFont = 118,
    TailWinState = 120,
    TailDocTitle = 122,
    TailDocComment = 124,
    TailDocRevised = 126,
    TailDocCreated = 128,
};

constexpr int WksVersion = 0x0404;
constexpr int WindowBodySize = 31;
constexpr int GraphBodyFirst = 13;   // TGraphRec bytes of the GRAPH record
constexpr int GraphBodySize = 437;
constexpr int GraphTailFirst = 454;  // TGraphRec bytes of the GRAPHX record
constexpr int GraphTailSize = 385;
constexpr int UserFuncRecSize = 274; // a TUserFunc as the pool holds it
constexpr int MaxLabelRecord = 246;
constexpr int MaxFormulaRecord = 254;
constexpr int MaxTabText = 80;
constexpr int MaxFaceText = 80;
constexpr int MaxRecordText = 240;
constexpr int NameRecordLimit = 40;  // NAME records this long or longer are skipped
constexpr int MaxLoadedNames = 240;

// Process-wide values that only the file code uses: set by reading SPLIT,
// SYNC, the "G!" entry and TABLE, written back by every later save.
extern uint8_t WksSplitMode;
extern bool WksSyncFlag;
extern uint16_t WksDefaultWidth;
extern uint8_t WksTableType;

// A stored number from a file: every finite number as it stands;
// infinities and NaNs, which no cell may hold, give 0.
double FixDouble(double x);

// Record output through a 16,383-byte buffer, to a file or to memory.
class TRecordOutput {
public:
    explicit TRecordOutput(std::FILE* file) : file_(file) {}
    explicit TRecordOutput(std::vector<uint8_t>& memory) : memory_(&memory) {}
    ~TRecordOutput() { Flush(); }
    void Bytes(const uint8_t* p, size_t n);
    void Record(uint16_t opcode, const uint8_t* data, size_t n);
    // Writes out the buffer; false once any write failed.
    bool Flush();
    bool Failed() const { return failed_; }

private:
    static constexpr size_t BufferSize = 16383;
    std::FILE* file_ = nullptr;
    std::vector<uint8_t>* memory_ = nullptr;
    uint8_t buffer_[BufferSize];
    size_t used_ = 0;
    bool failed_ = false;
};

// Record input in 8,192-byte blocks, from a file or from memory.
class TRecordInput {
public:
    explicit TRecordInput(std::FILE* file) : file_(file) {}
    TRecordInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // False when the input ends first (what could be read is consumed).
    bool Read(uint8_t* dst, size_t n);
    bool Skip(size_t n);
    // True when no byte is left.
    bool AtEnd();

private:
    bool Fill();
    static constexpr size_t BlockSize = 8192;
    std::FILE* file_ = nullptr;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    uint8_t block_[BlockSize + 1];
    size_t pos_ = 0, have_ = 0;
};

// Writes the current document (or, for an extract, the range's cells
// relative to its top-left cell) as the whole record stream.
void WriteWorksheetStream(TRecordOutput& out, bool extract, const TRangeRec& range);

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
    int targetRow = 0, targetCol = 0;
    int rowOffset = 0, colOffset = 0;

    int highRow = 0, highCol = 0;   // the highest position a merge placed a cell
    bool truncated = false;         // the file ended inside the stream
    bool outOfMemory = false;
    bool invalidFormula = false;    // a formula was dropped
    bool focusActivePane = false;   // CURSORW12 = 2
    bool placementFailed = false;   // a cell position outside the sheet
    std::string runtimeFailure;     // "Error at Record:" text of a record whose reading failed
};

// Reads a record stream into the current document by the context's mode.
// Stops at the end of the stream or when CalcError is set.
void ReadWorksheetStream(TRecordInput& in, TReadContext& ctx);

// The range names of a stream as "NAME: A1..B2" (at most 16 characters);
// the hidden "G!" entry is left out.
void ReadStreamNames(TRecordInput& in, std::vector<std::string>& list);

// True when the code (bytes 0..END, file form) is a sound formula: every
// token whole, the stack never short, one value left at its only END.
bool IsLoadableFormula(const uint8_t* code, int size);

} // namespace krv
