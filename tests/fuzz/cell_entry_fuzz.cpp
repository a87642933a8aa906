// Enters arbitrary lines into cells, then types each cell's edit text back
// into it, as F2 and Enter do: the cell must stay what it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sheet/cell_entry.h"
#include "engine/formula/formula_printer.h"
#include "tests/fuzz/fuzz_support.h"

using namespace krv;

namespace {

// General, the date formats, the time formats, label-only and fixed.
constexpr TFormatCode Formats[] = {0x71, 0x79, 0x7A, 0x7B, 0x7C, 0x7E, 0x02};

struct Seen {
    uint8_t kind;
    uint64_t raw;
    std::string edit;
};

Seen Look(int row, int col) {
    const PoolRef p = FindCell(row, col);
    Seen s{Cell(p)->kind, Cell(p)->value.raw, {}};
    std::string status;
    CellStatusText(row, col, status, s.edit);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitEngineOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::FreshDocument(8192 >> (data[0] % 7));
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    // Each line a cell of column B from row 1 on; its first byte picks the format.
    std::vector<int> rows;
    size_t start = 0;
    for (int row = 1; start < input.size() && row < 64; ++row) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        Cell(GetCell(row, 1))->format = Formats[uint8_t(line[0]) % std::size(Formats)];
        PutCellText(line.substr(1), row, 1);
        if (!CalcError) rows.push_back(row);
        CalcError = 0;
    }
    for (int row : rows) {
        const Seen before = Look(row, 1);
        // An empty edit text would leave a label: the edit line keeps blanks blank.
        if (CellKind(before.kind) == KindBlank || before.edit == FormulaOverflowText) continue;
        PutCellText(before.edit, row, 1);
        const Seen after = Look(row, 1);
        if (CalcError) fuzz::Broken("edit text is refused", before.edit, "");
        if (after.edit != before.edit) fuzz::Broken("edit text changes", before.edit, after.edit);
        // A formula's value may move (a circular or volatile formula); its kind of cell may not.
        const bool formula = CellKind(before.kind) <= KindFormulaNumber;
        if (formula != (CellKind(after.kind) <= KindFormulaNumber) || (!formula && (after.kind != before.kind || after.raw != before.raw)))
            fuzz::Broken("cell changes", before.edit, after.edit);
        CalcError = 0;
    }
    return 0;
}
