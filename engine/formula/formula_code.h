#pragma once
// Compiled formula code, reference tokens and the dependents lists.
//
// Code layout: byte 0 = index of the final END byte, byte 1 = 0, tokens in
// postfix order from byte 2. A token is an opcode followed by the operand
// bytes its class (OpClass) demands; multi-byte operands are little-endian
// and may sit at any offset, so they are read and written through the
// accessors below only. In a cell's text field the code is a pool string
// whose length byte is byte 0, so the chunk holds exactly bytes 0..END.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/formula/function_catalogue.h"
#include "engine/formula/token_cursor.h"
#include "engine/store/cell_store.h"
#include "engine/store/memory_pool.h"
#include "engine/store/range_index.h"
#include "engine/store/records.h"

namespace krv {

// Code held outside the pool: all bytes 0..END (size = END index + 1).
using TFormulaCode = std::string;

// A reference token: the referenced cell's PoolRef in bits 0-29, bit 31 set
// when the row is absolute, bit 30 when the column is. 0 is a deleted
// reference (prints ERR, evaluates as an error).
using TCellRef = uint32_t;
constexpr TCellRef RefRowAbsBit = 0x80000000u;
constexpr TCellRef RefColAbsBit = 0x40000000u;
constexpr TCellRef RefPointerMask = 0x3FFFFFFFu;

// File form of a reference: column word, then row word. Bit 15 set =
// relative with a 14-bit two's complement offset; clear = absolute.
constexpr uint16_t RefRelativeBit = 0x8000;
constexpr uint16_t DeletedRefWord = 0xFFFF;

// Set while registering a formula that calls @LINK; read and cleared by the
// file reader and the dependents walk.
extern uint8_t LinkUsed;

// Recalculates a formula and its dependents after a reference of it was cut
// (ClearRefsTo). Installed by the recalculation module; nullptr: not called.
extern void (*RecalcAfterRefCut)(PoolRef formulaCell);

// --- Code bytes -----------------------------------------------------------

inline uint8_t* CodeBytes(TFormulaCode& code) { return reinterpret_cast<uint8_t*>(code.data()); }
inline const uint8_t* CodeBytes(const TFormulaCode& code) { return reinterpret_cast<const uint8_t*>(code.data()); }

int16_t CodeInt16(const uint8_t* code, int pos);
void PutCodeInt16(uint8_t* code, int pos, int16_t v);
uint16_t CodeWord(const uint8_t* code, int pos);
void PutCodeWord(uint8_t* code, int pos, uint16_t v);
double CodeDouble(const uint8_t* code, int pos);
void PutCodeDouble(uint8_t* code, int pos, double v);
TCellRef CodeRef(const uint8_t* code, int pos);
void PutCodeRef(uint8_t* code, int pos, TCellRef ref);

// The code of a formula cell (kinds 0 and 1) in the pool; nullptr for other
// cells and for a formula without code. Valid until the text is freed.
uint8_t* FormulaCodeBytes(PoolRef cell);
// A pool string holding the code; 0 when the code is malformed (its size is
// not byte 0 + 1, or it is longer than a pool string) or the pool refuses.
PoolRef NewFormulaCode(const TFormulaCode& code);
// Bytes 0..END of a code pool string; empty for nil.
TFormulaCode FormulaCodeOf(PoolRef text);

// True when byte 0 names an END byte inside the size limit.
bool IsCompleteCode(const uint8_t* code);

// The position after the next 0 byte at or after pos, or length + 1.
int SkipToZero(const uint8_t* code, int pos, int length);
// The position after the token whose opcode is at pos (at most byte 0 + 1).
int NextTokenPos(const uint8_t* code, int pos);

// --- Reference tokens ---------------------------------------------------

inline PoolRef RefPointer(TCellRef ref) { return ref & RefPointerMask; }
inline void RefFlags(TCellRef ref, bool& rowAbs, bool& colAbs) {
    rowAbs = (ref & RefRowAbsBit) != 0;
    colAbs = (ref & RefColAbsBit) != 0;
}
// The token with its "$" marks replaced; SetRefFlags(cell, ...) makes a token.
inline TCellRef SetRefFlags(TCellRef ref, bool rowAbs, bool colAbs) {
    return RefPointer(ref) | (rowAbs ? RefRowAbsBit : 0u) | (colAbs ? RefColAbsBit : 0u);
}
// Row and column of the referenced cell; a deleted reference sets CalcError
// and gives 0, 0.
void RefRowCol(TCellRef ref, int& row, int& col);
// The referenced cell with its position and marks; a deleted reference gives
// 0 and row = col = -1 (CalcError untouched).
PoolRef DecodeCellRef(TCellRef ref, int& row, int& col, bool& rowAbs, bool& colAbs);

// File-form words.
inline bool IsCoordAbsolute(uint16_t word) { return (word & RefRelativeBit) == 0; }
// The coordinate a word gives for a formula at base, modulo 8192.
void WrapRefCoord(uint16_t word, int base, int& coord);
// A word from an offset (relative) or a coordinate (absolute): low 14 bits,
// bit 15 set unless absolute.
uint16_t SetCoordAbs(int word, bool absolute);
// Stores the column word, then the row word, at pos.
void PutRefWords(uint8_t* code, int pos, uint16_t rowWord, uint16_t colWord);

// --- Formula routines -----------------------------------------------------

// Converts every reference (both corners of ranges) to file form relative to
// (row, col), or back to pointers. nullptr code only beeps.
void RelocateFormula(uint8_t* code, int row, int col, bool toPointers);
// True when the code calls a user function (opcode 254).
bool FormulaHasUserFunc(const uint8_t* code);

// Puts the formula at the head of the dependents list of the cell at
// (row, col), creating the cell, unless it is there already (add); or
// unlinks and frees its node (remove; nothing when the cell is absent).
// A formula is only ever registered while it is in no list yet (freshly
// entered, loaded or restored, or taken off first), so a node of its own can
// only be the head and adding never walks the list.
void LinkDependent(PoolRef formulaCell, int row, int col, bool add);
// Registers (add) or unregisters the formula cell: a dependents node in each
// cell it names by a reference, and each range it reads as one entry of the
// document's range index; the cells of its ranges are made, as every cell a
// formula names exists. A range with one deleted corner is an entry on the
// cell of the other, so that every cell a reference names can find it. Adding is all or nothing: false when the pool cannot
// hold the cells and nodes it needs, and the formula is then registered
// nowhere and no cell was made for it. The formula stays in its cell, so
// the document's lists no longer tell all that reads a cell
// (DependentsIncomplete).
bool RegisterFormulaRefs(PoolRef cell, bool add);
// The same for a caller that takes the formula out of its cell again when
// adding fails.
bool TryRegisterFormulaRefs(PoolRef cell, bool add);
// A formula read with its references in file form: RelocateFormula(code,
// row, col, true), then RegisterFormulaRefs(cell, true), in one walk of
// its code. doc: the current document (CurSheetDoc()), taken once for many.
bool RelocateAndRegister(PoolRef cell, TSheetDoc* doc);
// Makes a cell blank where it stands: takes a formula out of the dependents
// lists and the range index, frees the text (a label's, a formula's code) and
// a text result. Nothing for nil or a blank cell.
void EmptyCell(PoolRef cell);
// Whether the current document holds a formula registered nowhere: until it
// closes, its recalculations go over the whole sheet.
bool DependentsIncomplete();
// While it lives, the formulas of a whole sheet register (a file read, an
// undo): which cells exist is kept from the first range on, so that ranges
// whose cells are all there cost no walk over them. formulas: how many are
// to register at most; the range index takes room for them at its first.
class TRegisteringAll {
public:
    explicit TRegisteringAll(size_t formulas = 0);
    ~TRegisteringAll();
    TRegisteringAll(const TRegisteringAll&) = delete;
    TRegisteringAll& operator=(const TRegisteringAll&) = delete;
};
// What a formula's own code reads, whatever the lists hold: the cell of
// each reference (rangeAt 0) and the cells of each range (rangeAt: the range
// token's operand). Deleted references read nothing, and nor does a range
// that lost a corner.
struct TFormulaRead {
    PoolRef target;
    uint8_t rangeAt;
    TRangeBox box;
};
// Replaces reads with what the formula cell reads; nothing for other cells.
void FormulaReads(PoolRef cell, std::vector<TFormulaRead>& reads);
// Whether a reference of the code, or a corner of one of its ranges, is the cell.
bool FormulaNamesCell(const uint8_t* code, PoolRef cell);
// Unregisters every formula of the range.
void UnregisterRangeRefs(const TRangeRec& range);
// The cell at (row, col) is being deleted: the formula's references to it
// become deleted references (a range's entry moves to the corner left), the
// formula gets its error bit and is recalculated through RecalcAfterRefCut.
void ClearRefsTo(PoolRef formulaCell, int row, int col);
// Before a cell record is freed: cuts every reference to it (of the formulas
// its lists and the range index name, and of those registered nowhere), empties the
// stored ranges and range names with a corner on it, and frees its text and
// string result. Unlinking and freeing the record are the caller's.
void RemoveCellRefs(PoolRef cell);

// After cells moved to other positions (insert, delete, move): the ranges
// formulas read follow their corners.
void FollowMovedCells();

} // namespace krv
