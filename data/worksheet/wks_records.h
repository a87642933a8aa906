#pragma once
// The worksheet file's records: one syntax (opcode u16, length u16, data) in
// two sections. Section 1 is a plain WKS stream from BOF to EOF that any WKS
// reader understands; after the bytes 1A 00 follows our own tail, ended by
// EOF and 1A 1A. Records are built field by field by TRecBuf and read back
// through the same fields by TRecView.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "data/worksheet/record_stream.h"
#include "engine/files/graph_record.h"
#include "engine/store/little_endian.h"
#include "engine/store/records.h"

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

// Section 2 record ids (whole words), in the order the writer writes them and
// the reader expects them (typefaces before the attributes that use them);
// EOF ends the section.
#define KRV_TAIL_RECORDS(X) \
    X(TailGraphX, 45) \
    X(TailNamedGraphX, 46) \
    X(TailSheetNumbers, 7) \
    X(TailSheetButton, 80) \
    X(TailSortKeys34, 29) \
    X(TailRegressX, 103) \
    X(TailSheetColors, 110) \
    X(TailPageMargins, 112) \
    X(TailTabName, 114) \
    X(TailExtFunc, 105) \
    X(TailTypeface, 116) \
    X(TailSheetFont, 118) \
    X(TailWinState, 120) \
    X(TailDocTitle, 122) \
    X(TailDocComment, 124) \
    X(TailDocRevised, 126) \
    X(TailDocCreated, 128) \
    X(TailCellAttr, 8) \
    X(TailColWidth, 11) \
    X(TailRowHeight, 10) \
    X(TailEof, 1)

#define KRV_TAIL_ID(name, id) name = id,
enum WksTailId : uint16_t { KRV_TAIL_RECORDS(KRV_TAIL_ID) };
#undef KRV_TAIL_ID
#define KRV_TAIL_NAME(name, id) name,
inline constexpr WksTailId TailRecordOrder[] = {KRV_TAIL_RECORDS(KRV_TAIL_NAME)};
#undef KRV_TAIL_NAME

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

// Fixed record and field lengths.
constexpr int RangeFieldSize = 8;     // four words: first column, first row, last column, last row
constexpr int NameFieldSize = 16;     // a name, a NUL, NUL padding
constexpr int NameFieldChars = 12;
constexpr int CellHeaderSize = 5;     // format, column, row
constexpr int BlankRecordSize = CellHeaderSize;
constexpr int IntegerRecordSize = CellHeaderSize + 2;
constexpr int NumberRecordSize = CellHeaderSize + 8;
constexpr int FormulaHeadSize = CellHeaderSize + 8 + 2; // then the code
constexpr int LabelHeadSize = CellHeaderSize;           // then the text and a NUL
constexpr int BofRecordSize = 2;
constexpr int ColWidthRecordSize = 3; // column or row word, size byte
constexpr int TableRecordSize = 1 + 3 * RangeFieldSize;
constexpr int QueryRangesSize = 3 * RangeFieldSize; // then a 0 byte
constexpr int TitlesRecordSize = 2 * RangeFieldSize;
constexpr int MarginsRecordSize = 5 * 2;
constexpr int NamedGraphRecordSize = NameFieldSize + GraphBodySize;
constexpr int SortKeys34RecordSize = 2 * (RangeFieldSize + 1);
constexpr int RegressXHeadSize = 2 * RangeFieldSize;   // then the term masks and a 0 byte
constexpr int SheetColorsRecordSize = 7 * 4;
constexpr int PageMarginsRecordSize = 6 * 4;
constexpr int DocCreatedRecordSize = 2 * 8;
constexpr int CellAttrRecordSize = 12;
constexpr int TypefaceHeadSize = 2;  // then the face and a NUL
constexpr int SheetFontHeadSize = 4; // then the face and a NUL
// The top word of a formula's stored value when its last result was an error.
constexpr uint16_t ErrorValueHigh = 0x7FF0;

// Process-wide values that only the file code uses: set by reading SPLIT,
// SYNC, the "G!" entry and TABLE, written back by every later save.
extern uint8_t WksSplitMode;
extern bool WksSyncFlag;
extern uint16_t WksDefaultWidth;
extern uint8_t WksTableType;

// A stored number from a file: what is no finite number (infinities, NaNs)
// gives 0; every finite number comes back as it was saved.
inline double FixDouble(double x) { return std::isfinite(x) ? x : 0; }

// One record's data as it is built.
class TRecBuf {
public:
    TRecBuf& U8(uint8_t v) {
        if (n_ < sizeof data_) data_[n_++] = v;
        return *this;
    }
    TRecBuf& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    TRecBuf& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    TRecBuf& U64(uint64_t v) { return U32(uint32_t(v)).U32(uint32_t(v >> 32)); }
    TRecBuf& F64(double v) { return U64(std::bit_cast<uint64_t>(v)); }
    TRecBuf& Range(const TRangeRec& r) {
        return U16(uint16_t(r.col1)).U16(uint16_t(r.row1)).U16(uint16_t(r.col2)).U16(uint16_t(r.row2));
    }
    TRecBuf& Raw(const uint8_t* p, size_t k) {
        k = std::min(k, sizeof data_ - n_);
        if (k) // an empty text may have no characters at all
            std::memcpy(data_ + n_, p, k);
        n_ += k;
        return *this;
    }
    // The characters (at most max) and a NUL.
    TRecBuf& Text(std::string_view s, size_t max = MaxRecordText) {
        Raw(reinterpret_cast<const uint8_t*>(s.data()), std::min(s.size(), max));
        return U8(0);
    }
    // A 16-byte name field: the name, a NUL, NUL padding.
    TRecBuf& NameField(const std::string& s) {
        uint8_t f[NameFieldSize] = {};
        std::memcpy(f, s.data(), std::min<size_t>(s.size(), NameFieldChars));
        return Raw(f, NameFieldSize);
    }
    size_t Size() const { return n_; }
    void Put(TRecordOutput& out, uint16_t opcode) const { out.Record(opcode, data_, n_); }

private:
    uint8_t data_[512];
    size_t n_ = 0;
};

// One record's data as it is read, field by field in the order TRecBuf
// wrote them. Fields past the end read as zeros.
class TRecView {
public:
    TRecView() = default;
    TRecView(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    uint8_t U8() {
        const size_t at = pos_++;
        return at < n_ ? p_[at] : 0;
    }
    uint16_t U16() {
        if (pos_ + 2 > n_) return uint16_t(U8() | (U8() << 8));
        pos_ += 2;
        return GetLE16(p_ + pos_ - 2);
    }
    uint32_t U32() {
        if (pos_ + 4 > n_) {
            const uint32_t lo = U16();
            return lo | (uint32_t(U16()) << 16);
        }
        pos_ += 4;
        return GetLE32(p_ + pos_ - 4);
    }
    uint64_t U64() {
        const uint64_t lo = U32();
        return lo | (uint64_t(U32()) << 32);
    }
    double F64() { return std::bit_cast<double>(U64()); }
    // The four words of a range field as they stand.
    TRangeRec Range() {
        TRangeRec r;
        r.col1 = int16_t(U16());
        r.row1 = int16_t(U16());
        r.col2 = int16_t(U16());
        r.row2 = int16_t(U16());
        return r;
    }
    void Raw(uint8_t* dst, size_t k) {
        const size_t have = std::min(k, Left());
        if (have) std::memcpy(dst, Here(), have);
        std::memset(dst + have, 0, k - have);
        pos_ += k;
    }
    // The characters up to the first NUL or the end, at most max of them;
    // the field ends after the NUL.
    std::string_view TextView(size_t max = MaxRecordText) {
        const size_t left = Left();
        const uint8_t* at = Here();
        const uint8_t* nul = left ? static_cast<const uint8_t*>(std::memchr(at, 0, left)) : nullptr;
        const size_t k = nul ? size_t(nul - at) : left;
        pos_ += nul ? k + 1 : k;
        return std::string_view(reinterpret_cast<const char*>(at), std::min(k, max));
    }
    std::string Text(size_t max = MaxRecordText) { return std::string(TextView(max)); }
    // A name field of `size` bytes: the name up to its NUL, at most 12 characters.
    std::string NameField(size_t size = NameFieldSize) {
        const size_t k = std::min(size, Left());
        const uint8_t* at = Here();
        const uint8_t* nul = k ? static_cast<const uint8_t*>(std::memchr(at, 0, k)) : nullptr;
        pos_ += size;
        return std::string(reinterpret_cast<const char*>(at), std::min<size_t>(nul ? size_t(nul - at) : k, NameFieldChars));
    }
    void Skip(size_t k) { pos_ += k; }
    // The bytes from the current field on.
    const uint8_t* Here() const { return p_ + std::min(pos_, n_); }
    size_t Left() const { return pos_ < n_ ? n_ - pos_ : 0; }

private:
    const uint8_t* p_ = nullptr;
    size_t n_ = 0;
    size_t pos_ = 0;
};

// Bytes of the serialised graph record.
std::array<uint8_t, GraphRecSize> GraphBytes(const TGraphRec& g);

inline bool InRange(const TRangeRec& r, int row, int col) {
    return col >= r.col1 && col <= r.col2 && row >= r.row1 && row <= r.row2;
}

// Elements of the packed settings arrays sit at any address: copied, never
// reached through a reference.
template <class T> T PackedAt(const TSheetSettings& s, size_t field, size_t i) {
    T v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&s) + field + i * sizeof(T), sizeof(T));
    return v;
}
template <class T> void SetPackedAt(TSheetSettings& s, size_t field, size_t i, T v) {
    std::memcpy(reinterpret_cast<uint8_t*>(&s) + field + i * sizeof(T), &v, sizeof(T));
}
constexpr size_t ColoursField = offsetof(TSheetSettings, colours);
constexpr size_t MarginsField = offsetof(TSheetSettings, margins);

} // namespace krv
