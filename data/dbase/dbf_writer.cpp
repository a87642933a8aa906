/*
 * Writes a sheet range as a dBase table in one pass. The first row becomes the field descriptors,
 * and these steer the rest: their widths add up to the record length in the header, their types
 * choose how FieldText words a cell, and each value is padded or cut to its field's width so that
 * all records are equally long. DbfExport wraps the stream in a file that takes the target's place
 * only after a complete write.
 */
#include "data/dbase/dbf_writer.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "data/exchange_file.h"
#include "data/tool_state.h"
#include "engine/store/cell_walk.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/values/char_sets.h"
#include "engine/values/date_time.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"

namespace krv {

namespace {

// The low seven bits alone decide, so 0xF2 counts as 0x72.
bool IsDateFormat(TFormatCode f) {
    f &= 0x7F;
    return (f >= 0x72 && f <= 0x74) || f == 0x79 || f == 0x7A;
}

// False for a missing cell and for an error value, so callers may read CellNumber whenever this
// holds.
bool IsNumberCell(PoolRef p) {
    return p && IsValueKind(CellKind(Cell(p)->kind)) && !KindHasError(Cell(p)->kind);
}

// Pads but never cuts: 5 at width 2 gives "05", 2024 at width 2 stays "2024".
std::string ZeroPadded(int v, size_t width) {
    const std::string s = std::to_string(v);
    return std::string(width > s.size() ? width - s.size() : 0, '0') + s;
}

// YYYYMMDD of a day serial; empty outside the calendar.
std::string DateField(double serial) {
    int y = 0, m = 0, d = 0;
    SerialToDate(y, m, d, serial);
    // A fifth digit in the year would push the text past the eight characters of a date field.
    if (y <= 0 || y > 9999) return {};
    return ZeroPadded(y, 4) + ZeroPadded(m, 2) + ZeroPadded(d, 2);
}

// The text of one cell for its field.
std::string FieldText(PoolRef p, const DbfFieldDescriptor& f) {
    std::string s;
    if (IsNumberCell(p)) {
        const double x = CellNumber(p);
        // The type comes from the column's first row, so the cells below may differ from it: any
        // number in a date field is taken as a day serial, and a date in a character field is
        // written as YYYYMMDD instead of its serial.
        if (f.type == 'D' || (f.type == 'C' && IsDateFormat(Cell(p)->format)))
            s = DateField(x);
        else if (f.type == 'N')
            s = DbfNumberText(x, f.width, f.decimals);
        else
            GeneralNumberText(s, x);
    } else if (p && f.type == 'C') {
        // Numeric and date fields hold numbers only: readers refuse text there.
        CellStringValue(p, s);
    }
    return s;
}

// A valid field name from the header cell: its text (a number in general
// form) in upper case, any character but a letter, a digit or "_" made "_",
// an "F" in front when it does not start with a letter; the column's letters
// when it is empty.
std::string FieldName(PoolRef p, int col) {
    // A header holding the number 12.5 goes through "12.5" and "12_5" to "F12_5".
    std::string text;
    if (IsNumberCell(p))
        GeneralNumberText(text, CellNumber(p));
    else
        CellStringValue(p, text);
    TrimSpaces(text);
    if (text.empty()) ColumnLetters(col, text);
    std::string name;
    for (const char ch : text) {
        const char c = UpperChar(ch);
        name += (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
    }
    // The column letters have replaced an empty text by now, so there is a first character to
    // test. The cut comes after the insertion, so the added "F" counts towards the ten characters.
    if (name[0] < 'A' || name[0] > 'Z') name.insert(0, "F");
    return name.substr(0, DbfNameMax);
}

// The name, or one with "_2", "_3", ... at its end, that no earlier field has.
std::string DistinctName(const std::string& name, std::set<std::string>& taken) {
    std::string distinct = name;
    for (int k = 2; taken.count(distinct); ++k) {
        const std::string suffix = "_" + std::to_string(k);
        // The stem gives way to the suffix: a second ABCDEFGHIJ becomes ABCDEFGH_2. The shortened
        // name may itself be taken, so the loop tests it again with the next number.
        distinct = name.substr(0, DbfNameMax - suffix.size()) + suffix;
    }
    taken.insert(distinct);
    return distinct;
}

} // namespace

// With width 6 and 2 decimals, 3.14159 gives "3.14" after two blanks, while 12345.67 needs eight
// characters and gives "******". An infinity or NaN leaves the text empty and ends as "*" too.
std::string DbfNumberText(double x, int width, int decimals) {
    std::string s;
    if (std::isfinite(x)) FixedNumberText(s, x, decimals);
    if (s.empty() || s.size() > size_t(width)) return std::string(size_t(width), '*');
    // The table's decimal point, whatever the sheet shows.
    std::replace(s.begin(), s.end(), DecimalChar, '.');
    return std::string(size_t(width) - s.size(), ' ') + s;
}

std::vector<DbfFieldDescriptor> DbfExportFields(const TRangeRec& range) {
    std::vector<DbfFieldDescriptor> fields;
    // An empty list stands for an invalid range; DbfExportStream then writes a table without
    // fields or records.
    if (!IsValidRange(range)) return fields;
    const TRangeRec r = Normalised(range);
    std::set<std::string> taken;
    for (int c = r.col1; c <= r.col2; ++c) {
        DbfFieldDescriptor f;
        // The clamp keeps the width within the descriptor's one byte and gives a column of width 0
        // a field of one character.
        f.width = uint8_t(std::clamp(ColumnWidthChars(c), 1, DbfWidestField));
        const PoolRef p = FindCell(r.row1, c);
        f.name = DistinctName(FieldName(p, c), taken);
        if (p) {
            const TFormatCode fmt = Cell(p)->format & 0x7F;
            // These codes carry the decimals in their low three bits: 0x02 and 0x0A both give 2. A
            // column whose first cell is missing or has another format that is no date stays a
            // character field.
            if (fmt < 0x10) {
                f.type = 'N';
                f.decimals = fmt & 7;
            } else if (IsDateFormat(fmt)) {
                f.type = 'D';
                f.width = DbfDateWidth;
            }
        }
        fields.push_back(f);
    }
    return fields;
}

bool DbfExportStream(TRecordOutput& out, const TRangeRec& range) {
    const std::vector<DbfFieldDescriptor> fields = DbfExportFields(range);
    const TRangeRec r = Normalised(range);
    DbfHeader h;
    int y = 0, m = 0, d = 0;
    TodayParts(y, m, d);
    h.year = uint8_t(y - 1900);
    h.month = uint8_t(m);
    h.day = uint8_t(d);
    // The first row holds names, not data: rows 3 to 7 give 4 records.
    h.records = fields.empty() ? 0 : uint32_t(r.row2 - r.row1);
    // Three fields give 32 x 3 + 32 + 1 = 129, the last byte being the end mark after the
    // descriptors.
    h.headerLength = uint16_t(DbfDescriptorSize * fields.size() + DbfHeaderSize + 1);
    // Starts at 1 for the deletion byte. Even 256 fields of 254 characters make 65025, which the
    // header's 16 bits still hold.
    uint32_t length = 1;
    for (const DbfFieldDescriptor& f : fields) length += f.width;
    h.recordLength = uint16_t(length);
    const DbfHeaderBytes hb = PutDbfHeader(h);
    out.Bytes(hb.data(), hb.size());
    for (const DbfFieldDescriptor& f : fields) {
        const DbfDescriptorBytes db = PutDbfDescriptor(f);
        out.Bytes(db.data(), db.size());
    }
    out.Bytes(&DbfDescriptorEnd, 1);
    std::string record;
    for (int row = r.row1 + 1; row <= r.row2 && !fields.empty() && !out.Failed(); ++row) {
        // A blank deletion byte marks a live record; "*" would mark a deleted one.
        record.assign(1, ' ');
        size_t i = 0;
        // Appends the next field and moves i on, so it must run exactly once per field, in column
        // order. A null cell yields blanks.
        const auto put = [&](PoolRef p) {
            std::string s = FieldText(p, fields[i]);
            s.resize(fields[i].width, ' ');
            record += s;
            ++i;
        };
        // The walk may pass over columns without a cell, so blanks are put in until i reaches the
        // cell's column. With cells in the second and fourth of four columns, one blank field goes
        // before each. A row with no cells still becomes a record, as the header has counted it.
        for (const TWalkCell c : CellsOfRow(row, r.col1, r.col1 + int(fields.size()) - 1)) {
            while (r.col1 + int(i) < c.col) put(0);
            put(c.cell);
        }
        while (i < fields.size()) put(0);
        out.Bytes(reinterpret_cast<const uint8_t*>(record.data()), record.size());
    }
    return out.Flush();
}

bool DbfExport(const TRangeRec& range, const std::string& name) {
    TReplacingFile file(name);
    if (file.File()) {
        bool written;
        {
            // The inner block ends the output's life before Commit closes the file under it.
            TRecordOutput out(file.File());
            written = DbfExportStream(out, range);
        }
        // Commit refuses to replace the target once a failure is recorded.
        if (!written) file.Failed();
        if (file.Commit()) return true;
    }
    CalcError = 1;
    ShowError(file.FailureText());
    return false;
}

} // namespace krv
