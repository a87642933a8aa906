#pragma once
// The model's shared records. Records that live in pool chunks or reach files
// keep their byte sizes; they are packed views over pool bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/store/memory_pool.h"

namespace krv {

constexpr int MaxRows = 8192;
constexpr int MaxCols = 256;
constexpr int MaxTextLen = 240;

using TFormatCode = uint8_t;
using TCellColor = uint32_t;

#pragma pack(push, 1)

// A string[N]: one length byte, then at most N characters.
template <int N> struct PStr {
    uint8_t len = 0;
    char chars[N] = {};
    std::string str() const { return std::string(chars, len > N ? N : len); }
    void set(std::string_view s) {
        len = uint8_t(s.size() > size_t(N) ? N : s.size());
        std::memset(chars, 0, N);
        std::memcpy(chars, s.data(), len);
    }
};

// A range; not normalised, empty when col1 = -1.
struct TRangeRec {
    int16_t col1 = -1;
    int16_t row1 = 0;
    int16_t col2 = 0;
    int16_t row2 = 0;
    bool operator==(const TRangeRec&) const = default;
};
static_assert(sizeof(TRangeRec) == 8);

// The 33-byte cell record as it sits in the pool.
struct TCellRec {
    PoolRef next;       // next cell of the row (ascending column)
    PoolRef dependents; // head of the TDependent list (ranges are in the document's range index)
    uint8_t typeface;   // index into CellFontNames; 255 = sheet typeface
    uint8_t fontSize;   // pixels at 100 %; 0 = sheet size
    uint8_t style;      // bits 0-2 bold/italic/underline, 4-6 alignment, 7 = none of its own
    uint8_t border;     // two bits per side: left, bottom, right, top
    TCellColor colour;
    TFormatCode format; // bit 7 protected
    uint8_t column;
    int16_t row;
    PoolRef text;       // label text with prefix, or TFormulaCode
    uint8_t kind;
    union {
        double number;     // kinds 1 and 2
        int16_t integer;   // kind 3
        PoolRef strResult; // kind 0: pool string of the result
        PoolRef picture;   // picture labels: the painter's bitmap handle
        uint64_t raw;
    } value;
};
static_assert(sizeof(TCellRec) == 33);
static_assert(offsetof(TCellRec, colour) == 12);
static_assert(offsetof(TCellRec, row) == 18);
static_assert(offsetof(TCellRec, text) == 20);
static_assert(offsetof(TCellRec, kind) == 24);
static_assert(offsetof(TCellRec, value) == 25);

// An 8-byte dependents node: a formula cell that names the cell holding the
// list by a reference.
struct TDependent {
    PoolRef formula;
    PoolRef next;
};
static_assert(sizeof(TDependent) == 8);

// A range name entry (21 bytes, pool chunk).
struct TRangeName {
    PStr<12> name;
    TRangeRec range;
};
static_assert(sizeof(TRangeName) == 21);

// The per-worksheet settings block (1546 bytes).
struct TSheetSettings {
    uint8_t protection;
    uint8_t colourNegative;
    uint8_t hideZeros;
    uint8_t banding;
    uint8_t manualRecalc;
    uint8_t modified; // never written to the settings file
    uint8_t look3D;
    uint8_t binOption;
    char labelPrefix;
    int16_t printScale;
    int16_t rowsPerPage;
    TFormatCode defaultFormat;
    TCellColor colours[7]; // background, band rows, values, negative, labels, unlocked, cursor
    TRangeRec ranges[16];
    TRangeRec toolRanges[3]; // goal-seek variable, goal-seek formula, regression output
    int32_t headerRule;
    int32_t footerRule;
    PStr<255> header;
    PStr<255> footer;
    PStr<255> title;
    PStr<255> comments;
    PStr<255> revisedBy;
    double createdTime;
    double createdDate;
    double margins[6]; // top, left, right, bottom, header, footer (inches)
};
static_assert(sizeof(TSheetSettings) == 1546);

// Indexes into TSheetSettings::ranges.
enum SettingsRange : int {
    RngSortKey1 = 0, RngSortKey2, RngSortKey3, RngSortKey4, RngSort,
    RngTableInput1, RngTableInput2, RngTableOutput,
    RngQueryInput, RngQueryOutput, RngQueryCriteria, RngPrint,
    RngBorderRows, RngBorderCols, RngRegression1, RngRegression2
};
// The settings ranges that follow their cells when cells are inserted,
// deleted or moved: sort keys, sort range, table ranges, query ranges and
// the print range.
constexpr int ShiftedSettingsRanges = RngPrint + 1;

// Indexes into TSheetSettings::colours.
enum SettingsColour : int { ClrBackground = 0, ClrBand, ClrValues, ClrNegative, ClrLabels, ClrUnlocked, ClrCursor };

// The default row height followed by the 31-byte window-layout body of the
// worksheet file's window record (and a pad byte): 34 bytes.
struct TLayoutDefaults {
    uint16_t rowHeight;
    uint8_t body[32];
};
static_assert(sizeof(TLayoutDefaults) == 34);

#pragma pack(pop)

} // namespace krv
