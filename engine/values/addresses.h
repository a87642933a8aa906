#pragma once
// Text forms of cell addresses and ranges, their parsing, and the range helpers.
// Above the store and the host: row numbers print through the text routines,
// and "RANGE" and "CURSOR" read the host's selection and cursor.
#include <cstdint>
#include <string>

#include "engine/store/records.h"

namespace krv {

// "$" marks of the last ParseRange: column and row of the first corner,
// column and row of the second corner.
extern uint8_t ParsedRefAbs[4];
// The active grid's cursor as last read by GetCursorCell.
extern int16_t CursorRow, CursorCol;

// Text forms.
void ColumnLetters(int col, std::string& s);
void CellAddrText(int row, int col, bool rowAbs, std::string& s, bool colAbs);
void CellAddrShort(int row, int col, std::string& s);
void RangeText(const TRangeRec& range, std::string& s);
void RangeTextPlain(const TRangeRec& range, std::string& s);
// flags: bit 0 row and bit 1 column of the first corner, bits 2 and 3 of the second.
void RangeTextAbs(const TRangeRec& range, int flags, std::string& s);

// Parsing; errors only set CalcError.
void ParseCellRef(const std::string& text, int& row, int& col, bool& rowAbs, bool& colAbs);
void ParseRange(const std::string& text, TRangeRec& range);
void GetCursorCell();

// Ranges.
void MakeRange(TRangeRec& range, int col1, int row1, int col2, int row2);
void ClearRange(TRangeRec& range);
bool IsValidRange(const TRangeRec& range);
bool IsMultiCell(const TRangeRec& range);
void RangeToFirstCell(TRangeRec& range);
void ClearRangeIfCorner(TRangeRec& range, int row, int col);

} // namespace krv
