// Opens and merges (at A1) the same worksheet bytes in the same pool and
// compares all they leave: every cell with its chunk, code and dependents,
// the range names, the pool's figures, the used area and the messages. An
// open reads the cell records along a row in place and carves them from the
// pool in runs; a merge reads record by record: the two must agree.
//
// The pool's size comes from the input's last two bytes, which a file's end
// mark (1A 1A) leaves out of every record: from a few blocks to the whole
// pool. The bytes read are the records both modes take alike: by design an
// open alone takes the settings records, the STRING results and the tail,
// and stops at a cell off the sheet that a merge passes over. Those are left
// out; the tail keeps the records neither mode knows, so that a file cut in
// it is cut for both.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/file_ops.h"
#include "data/window_records.h"
#include "data/worksheet/wks_records.h"
#include "engine/formula/dependents.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/link_cache.h"
#include "engine/host/engine_host.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace krv;

struct TMessages : EngineHost {
    std::vector<std::string> boxes;
    void ErrorBox(const std::string& text) override { boxes.push_back(text); }
    void NoticeBox(const std::string& text) override { boxes.push_back(text); }
};
TMessages Messages;

bool IsCellOpcode(uint8_t op) { return op >= WksBlank && op <= WksFormula; }
bool IsTailId(uint16_t id) {
    for (const WksTailId t : TailRecordOrder)
        if (t == id) return true;
    return false;
}

// The records of the file that an open and a merge read alike, framed as
// the reader frames them.
std::vector<uint8_t> SharedRecords(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(data, data + std::min<size_t>(size, 6));
    size_t at = out.size();
    bool tail = false;
    while (at < size) {
        if (size - at < 4) {
            out.insert(out.end(), data + at, data + size);
            break;
        }
        const uint8_t* h = data + at;
        const uint16_t opcode = uint16_t(h[0] | h[1] << 8), len = uint16_t(h[2] | h[3] << 8);
        const uint8_t op = uint8_t(opcode);
        // CALCORDER's length word may stand high byte first.
        const size_t body = !tail && op == WksCalcOrder && len >= 256 ? len >> 8 : len;
        const size_t end = std::min(size, at + 4 + body);
        bool keep;
        if (tail) {
            keep = !IsTailId(opcode) || opcode == TailEof;
        } else if (op == WksBof || op == WksEof || op == WksCalcOrder || op == WksName || op == WksNName) {
            keep = true;
        } else if (IsCellOpcode(op)) {
            // A record too short for a position is skipped by both.
            keep = len < CellHeaderSize || end - at < 4 + CellHeaderSize ||
                   (uint16_t(h[5] | h[6] << 8) < MaxCols && uint16_t(h[7] | h[8] << 8) < MaxRows);
        } else {
            keep = false;
        }
        if (keep) out.insert(out.end(), h, data + end);
        at = end;
        if (tail && (opcode == TailEof || opcode == 0)) break;
        if (!tail && op == WksEof && len == 0) {
            // The mark after the EOF: 1A 00 starts the tail.
            out.insert(out.end(), data + at, data + std::min(size, at + 2));
            if (size - at < 2 || data[at + 1] == 0x1A) break;
            at += 2;
            tail = true;
        }
    }
    return out;
}

// A cell as a read leaves it; its text (a label's or a code's bytes) and
// its dependents (node, formula, ...) stand in the read's lists.
struct TCellFacts {
    PoolRef at, dependents, text;
    int row, col;
    uint8_t kind, format, typeface, fontSize, style, border;
    uint32_t colour;
    uint64_t value;
    uint32_t textAt, textEnd, dependentsAt, dependentsEnd;
    bool operator==(const TCellFacts&) const = default;
};

struct TReadFacts {
    std::vector<TCellFacts> cells;
    std::vector<uint8_t> texts;
    std::vector<PoolRef> dependents;
    std::vector<std::string> names;
    std::vector<PoolRef> nameChunks;
    uint32_t used = 0, freeCounter = 0, keyBytes = 0, refusals = 0;
    int highestBlock = 0, lastRow = 0, lastCol = 0;
    bool outOfMemory = false, incomplete = false, titled = false, hideZeros = false, colourNegative = false;
    std::vector<std::string> boxes;
    bool operator==(const TReadFacts&) const = default;
};

// Reads the file in a fresh pool into a fresh document; r keeps its lists'
// storage from one input to the next.
void Read(const std::vector<uint8_t>& file, uint64_t poolBytes, int32_t flags, TReadFacts& r) {
    FreeAllSheetDocs();
    InitPool(poolBytes);
    int d = 0;
    OpenSheetDoc("FUZZ.WKS", d);
    MakeDocCurrent(d);
    InitWorksheetDefaults();
    CalcError = 0;
    Messages.boxes.clear();
    const uint32_t refusals = PoolRefusalCount();
    ReadWorksheetBytes(file.data(), file.size(), flags, TRangeRec{0, 0, 0, 0}, "");

    r.cells.clear();
    r.texts.clear();
    r.dependents.clear();
    r.names.clear();
    r.nameChunks.clear();
    for (int row = 0; row < MaxRows; ++row) {
        for (PoolRef p = RowHead(row); p; p = Cell(p)->next) {
            const TCellRec* c = Cell(p);
            TCellFacts f{p, c->dependents, c->text, c->row, c->column, c->kind, c->format, c->typeface, c->fontSize,
                         c->style, c->border, c->colour, c->value.raw, 0, 0, 0, 0};
            // Every merge makes an integer a real.
            if (CellKind(c->kind) == KindInteger) {
                f.kind = KindReal;
                f.value = std::bit_cast<uint64_t>(double(c->value.integer));
            }
            // A label's length byte, or a code's END index, and the bytes it counts.
            f.textAt = uint32_t(r.texts.size());
            if (const uint8_t* t = PoolPtr(c->text)) r.texts.insert(r.texts.end(), t, t + t[0] + 1);
            f.textEnd = uint32_t(r.texts.size());
            f.dependentsAt = uint32_t(r.dependents.size());
            for (PoolRef n = c->dependents; n; n = PoolAs<TDependent>(n)->next) {
                r.dependents.push_back(n);
                r.dependents.push_back(PoolAs<TDependent>(n)->formula);
            }
            f.dependentsEnd = uint32_t(r.dependents.size());
            r.cells.push_back(f);
        }
    }
    for (int i = 1; i <= RangeNameCount; ++i) {
        const TRangeName* n = PoolAs<TRangeName>(RangeNames[i]);
        r.nameChunks.push_back(RangeNames[i]);
        r.names.push_back(n->name.str() + " " + std::to_string(n->range.col1) + "," + std::to_string(n->range.row1) +
                          ".." + std::to_string(n->range.col2) + "," + std::to_string(n->range.row2));
    }
    r.used = PoolUsedBytes();
    r.freeCounter = PoolFreeCounter();
    r.keyBytes = PoolKeyBytes(SheetDocs[size_t(d)].poolKey);
    r.refusals = PoolRefusalCount() - refusals;
    r.highestBlock = PoolHighestBlock();
    r.outOfMemory = PoolOutOfMemory != 0;
    r.incomplete = DependentsIncomplete();
    r.lastRow = LastRow;
    r.lastCol = LastCol;
    r.titled = !SheetDocs[size_t(d)].fileName.empty();
    r.hideZeros = ActiveSettings.hideZeros;
    r.colourNegative = ActiveSettings.colourNegative;
    r.boxes = Messages.boxes;
    LinkFiles.clear();
}

std::string Describe(const TReadFacts& r, const TCellFacts& c) {
    std::string s = std::to_string(c.row) + "," + std::to_string(c.col) + " @" + std::to_string(c.at) + " kind " +
                    std::to_string(c.kind) + " value " + std::to_string(c.value) + " text @" + std::to_string(c.text) + ":";
    for (uint32_t i = c.textAt; i < c.textEnd; ++i) s += " " + std::to_string(r.texts[i]);
    s += " dependents";
    for (uint32_t i = c.dependentsAt; i < c.dependentsEnd; ++i) s += " " + std::to_string(r.dependents[i]);
    return s;
}

std::string Describe(const TReadFacts& r) {
    std::string s = "used " + std::to_string(r.used) + " counter " + std::to_string(r.freeCounter) + " key " +
                    std::to_string(r.keyBytes) + " refusals " + std::to_string(r.refusals) + " highest " +
                    std::to_string(r.highestBlock) + " area " + std::to_string(r.lastRow) + "," +
                    std::to_string(r.lastCol) + " cells " + std::to_string(r.cells.size()) + " names " +
                    std::to_string(r.names.size()) + (r.outOfMemory ? " out of memory" : "") +
                    (r.incomplete ? " incomplete" : "") + (r.titled ? " titled" : " untitled") + " boxes:";
    for (const std::string& b : r.boxes) s += " [" + b + "]";
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitEngineOnce();
    InstallLinkFunctions();
    InitWorksheetFiles();
    SetEngineHost(&Messages);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // From 2 blocks to the whole pool, each power of two of blocks as likely.
    const unsigned pick = unsigned(data[size - 2]) << 8 | data[size - 1];
    const unsigned scale = std::min(1u << std::min(pick >> 12, 12u), unsigned(PoolMaxCapacity) - 1);
    const unsigned blocks = 2 + (pick & 0xFFF) % scale;
    const uint64_t poolBytes = uint64_t(blocks) * PoolBlockSize + (pick & 0xFF);
    const std::vector<uint8_t> file = SharedRecords(data, size);

    static TReadFacts open, merge;
    Read(file, poolBytes, 0, open);
    Read(file, poolBytes, ReadMerge | ReadUnresolved, merge);
    if (open == merge) return 0;
    const std::string pool = "pool of " + std::to_string(poolBytes) + " bytes: ";
    // The first cell whose facts, text or dependents differ.
    for (size_t i = 0; i < open.cells.size() && i < merge.cells.size(); ++i) {
        const TCellFacts &a = open.cells[i], &b = merge.cells[i];
        const auto span = [](const auto& v, uint32_t from, uint32_t to) { return std::vector(v.begin() + from, v.begin() + to); };
        if (!(a == b) || span(open.texts, a.textAt, a.textEnd) != span(merge.texts, b.textAt, b.textEnd) ||
            span(open.dependents, a.dependentsAt, a.dependentsEnd) != span(merge.dependents, b.dependentsAt, b.dependentsEnd))
            fuzz::Broken((pool + "a cell differs").c_str(), Describe(open, a), Describe(merge, b));
    }
    if (open.names != merge.names || open.nameChunks != merge.nameChunks) fuzz::Broken((pool + "names differ").c_str(), Describe(open), Describe(merge));
    fuzz::Broken((pool + "the open and the merge differ").c_str(), Describe(open), Describe(merge));
}
