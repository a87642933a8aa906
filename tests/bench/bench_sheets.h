#pragma once
// Sheets the file benchmarks open and scripts/beside times (through
// whole_run make), written into the current document as a user would type
// them. Where a sheet takes a base column, a folded copy of it (for a
// program that reads rows past 4,096 of our files wrong) is two copies of
// half the rows side by side. Alike: the same work written so that a program
// that reads our relative references otherwise, and that takes a label in
// arithmetic for an error where we take 0, computes what we compute: every
// reference absolute, and formulas that read numbers only.
#include <string>

#include "engine/sheet/cell_entry.h"
#include "engine/values/addresses.h"

namespace krv_bench {

inline std::string CellName(int row, int col, bool alike = false) {
    std::string s;
    krv::CellAddrText(row, col, alike, s, alike);
    return s;
}

// 500,032 cells: 7,813 rows of 64.
constexpr int ManyCellsRows = 7813;
constexpr int ManyCellsCols = 64;

// Mixed: numbers, labels and formulas that use a cell of their row (alike,
// the number two columns to the left), a third each. Numbers: nothing but
// numbers.
enum class Mix { Mixed, Numbers };
inline void PutManyCells(Mix mix, int rows = ManyCellsRows, int cols = ManyCellsCols, bool alike = false) {
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            switch (mix == Mix::Numbers ? 0 : c % 3) {
            case 0: krv::PutCellText(std::to_string(r * 0.25 + c), r, c); break;
            case 1: krv::PutCellText("'item " + std::to_string(r), r, c); break;
            default: krv::PutCellText("+" + CellName(r, alike ? c - 2 : (c - 2) % 26, alike) + "*2", r, c); break;
            }
        }
    }
}

// The 500,032 numbers of ManyCellsRows rows of ManyCellsCols and, in the
// column beside them, sums formulas that each add the whole block.
inline void PutBigRangeSums(int sums) {
    for (int r = 0; r < ManyCellsRows; ++r)
        for (int c = 0; c < ManyCellsCols; ++c) krv::PutCellNumber(r, c, r * 0.25 + c);
    static_assert(ManyCellsCols == 64, "the block's last column is BL");
    const std::string block = "@SUM($A$1..$BL$" + std::to_string(ManyCellsRows) + ")+";
    for (int k = 0; k < sums; ++k) krv::PutCellText(block + std::to_string(k), k, ManyCellsCols);
}

// 100,000 formulas that all read A1, rows to a column: the time goes into
// registering the dependents.
constexpr int FanFormulas = 100000;
inline void PutFan(int rows = 8000) {
    krv::PutCellText("1", 0, 0);
    for (int i = 0; i < FanFormulas; ++i) krv::PutCellText("+$A$1*2", i % rows, 1 + i / rows);
}

// Sums in a chain, each over the one above it and the number beside it.
inline void PutChainedSums(int rows = 8192, int base = 0, bool alike = false) {
    const auto at = [base, alike](int r, int c) { return CellName(r, base + c, alike); };
    for (int r = 0; r < rows; ++r) {
        krv::PutCellText(std::to_string(r), r, base);
        krv::PutCellText(r ? "@SUM(" + at(r - 1, 1) + ".." + at(r - 1, 1) + "," + at(r, 0) + ")" : "@SUM(" + at(0, 0) + ")",
                         r, base + 1);
    }
}

// Rows of a number and eight formulas over short ranges of their row and of
// the rows just above: 65,536 formulas over 8,192 x 9 cells.
inline void PutMixedSheet(int rows = 8192, int base = 0, bool alike = false) {
    const auto at = [base, alike](int r, int c) { return CellName(r, base + c, alike); };
    const auto above = [&](int r, int n, int c) { return at(r < n ? 0 : r - n, c); };
    for (int r = 0; r < rows; ++r) {
        const auto put = [&](int c, const std::string& text) { krv::PutCellText(text, r, base + c); };
        put(0, std::to_string(r % 97 + 1));
        put(1, "+" + at(r, 0) + "*2");
        put(2, "@SUM(" + at(r, 0) + ".." + at(r, 1) + ")");
        put(3, "@SUM(" + above(r, 2, 0) + ".." + at(r, 0) + ")");
        put(4, "+" + at(r, 2) + "-" + at(r, 3));
        put(5, "@AVG(" + at(r, 1) + ".." + at(r, 4) + ")");
        put(6, "@MAX(" + above(r, 3, 5) + ".." + at(r, 5) + ")");
        put(7, "+" + at(r, 6) + "/2+" + at(r, 0));
        put(8, "@SUM(" + at(r, 5) + ".." + at(r, 7) + ")");
    }
}

} // namespace krv_bench
