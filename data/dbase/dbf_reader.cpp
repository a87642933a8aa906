/*
 * Reads a dBASE table into the sheet: field names go into the starting row and undeleted records
 * into the rows below. ReadDbfTable checks the header and leaves the input at the first record;
 * DbfCounts stops there, while DbfImportStream goes on to enter the records through EnterField. A
 * failed entry shows in CalcError, which ends the loops. The number format of new cells is passed
 * through the shared CellTemplate, so it is set before each entry and put back at the end.
 */
#include "data/dbase/dbf_reader.h"

#include <algorithm>
#include <cstdio>

#include "data/exchange_file.h"
#include "data/tool_host.h"
#include "data/range_commands.h"
#include "engine/files/disk_path.h"
#include "engine/host/error_box.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/store/memory_pool.h"
#include "engine/sheet/cell_entry.h"
#include "engine/values/date_time.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"

namespace krv {

namespace {

constexpr TFormatCode FmtDateD4 = 0x79;
// Column widths are stored in a byte whose 255 means "default".
constexpr int WidestColumn = 254;

void ReadFailed() {
    ShowError("Unable to Read");
    CalcError = 1;
}

TFormatCode FieldFormat(const DbfFieldDescriptor& f) {
    switch (f.type) {
    case 'C':
    case 'L':
    case 'M': return FmtText;
    case 'D': return FmtDateD4;
    case 'N': return TFormatCode(std::min(f.decimals, DbfMaxDecimals));
    default: return FmtDefault;
    }
}

// The field's bytes up to a NUL, trailing blanks removed.
std::string FieldText(const uint8_t* p, size_t width) {
    // A NUL ends the text early and trailing blanks go, but leading blanks stay; a field of blanks
    // gives an empty string, which the import skips.
    size_t n = 0;
    while (n < width && p[n]) ++n;
    while (n > 0 && p[n - 1] == ' ') --n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

bool AllOf(const std::string& s, char c) { return std::all_of(s.begin(), s.end(), [c](char x) { return x == c; }); }

// A numeric field goes in as a number, never through cell entry: a text that
// is no number stays a label, and the "*" of an overflow is no value.
void EnterNumeric(std::string text, int row, int col) {
    // Blanks go from inside as well, so "1 234" is read as 1234.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    if (text.empty() || AllOf(text, '*')) return;
    if (text == ".") text = "0";
    double x = 0;
    int errpos = 0;
    StrToNumber(text, x, errpos);
    if (errpos == 0)
        PutCellNumber(row, col, x);
    else
        PutCellText("'" + text, row, col);
}

bool Digits(const std::string& s) { return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }); }

// YYYYMMDD as a day serial; zeros are no date; anything else stays a label.
void EnterDate(const std::string& text, int row, int col) {
    if (AllOf(text, '0')) return;
    // The length and digit tests come first, so stoi cannot throw. "20240315" gives day 15, month
    // 3, year 2024; "20241301" has month 13 and becomes a label.
    if (text.size() == 8 && Digits(text)) {
        const int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(4, 2)), d = std::stoi(text.substr(6, 2));
        if (y > 0 && m >= 1 && m <= 12 && d >= 1 && d <= 31) {
            PutCellNumber(row, col, DateSerial(d, m, y));
            return;
        }
    }
    PutCellText("'" + text, row, col);
}

void EnterField(const DbfFieldDescriptor& f, const std::string& text, int row, int col) {
    switch (f.type) {
    case 'N': EnterNumeric(text, row, col); break;
    case 'D': EnterDate(text, row, col); break;
    // The leading apostrophe enters the text as a label, so a character field holding 123 stays
    // text.
    default: PutCellText("'" + text, row, col); break;
    }
}

// Of the next count records, those not deleted (up to a failed read).
uint32_t ValidRecords(TRecordInput& in, std::vector<uint8_t>& record, uint32_t count) {
    uint32_t valid = 0;
    for (uint32_t i = 0; i < count && in.Read(record.data(), record.size()); ++i)
        if (record[0] != DbfDeleted) ++valid;
    return valid;
}

bool OpenTable(const std::string& name, std::FILE*& f, uint64_t& size) {
    f = name.empty() ? nullptr : OpenRegularFile(DiskPath(name), size);
    return f != nullptr;
}

} // namespace

bool ReadDbfTable(TRecordInput& in, uint64_t size, DbfTable& t) {
    t = DbfTable{};
    DbfHeaderBytes hb;
    if (size < DbfHeaderSize || !in.Read(hb.data(), hb.size())) return false;
    t.header = GetDbfHeader(hb);
    const DbfHeader& h = t.header;
    // The area after the fixed header needs at least one byte for the end mark. The size test
    // bounds the allocation below, and a zero record length would divide by zero further down.
    if (h.headerLength < DbfHeaderSize + 1 || h.headerLength > size || h.recordLength == 0) return false;
    std::vector<uint8_t> area(h.headerLength - DbfHeaderSize);
    if (!in.Read(area.data(), area.size())) return false;
    // The descriptors end at the 0x0D byte where the next one would start;
    // a header that ends before it ends inside the descriptors.
    uint32_t offset = 1;
    size_t at = 0;
    for (; at + DbfDescriptorSize <= area.size() && area[at] != DbfDescriptorEnd; at += DbfDescriptorSize) {
        DbfDescriptorBytes db;
        std::copy_n(area.begin() + long(at), db.size(), db.begin());
        t.fields.push_back(GetDbfDescriptor(db));
        // Offsets count from the record's start, where byte 0 is the deletion mark: widths 10 and
        // 5 give offsets 1 and 11, and the record must be at least 16 bytes long.
        t.offsets.push_back(offset);
        offset += t.fields.back().width;
        if (offset > h.recordLength) return false; // a field past the record
    }
    if (at >= area.size() || area[at] != DbfDescriptorEnd) return false;
    // The file's size limits the header's count. With 1000 bytes, a 97-byte header and 50-byte
    // records, 18 are held; a header claiming 20 gives 18 records and sets truncated.
    const uint64_t held = (size - h.headerLength) / h.recordLength;
    t.records = uint32_t(std::min<uint64_t>(h.records, held));
    t.truncated = h.records > held;
    return true;
}

void DbfCounts(const std::string& name, int& fields, int& records) {
    fields = records = 0;
    std::FILE* f = nullptr;
    uint64_t size = 0;
    if (!OpenTable(name, f, size)) return ReadFailed();
    DbfTable t;
    bool ok;
    {
        TRecordInput in(f);
        ok = ReadDbfTable(in, size, t);
    }
    // fclose stands first in the test, so the file is closed even when reading failed.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) return ReadFailed();
    fields = int(t.fields.size());
    records = int(t.records);
}

void DbfImportStream(TRecordInput& in, uint64_t size, int row, int col, int32_t count, int32_t start) {
    CalcError = 0;
    DbfTable t;
    if (!ReadDbfTable(in, size, t)) return ReadFailed();
    if (t.fields.size() > size_t(DbfMaxFields)) {
        ShowError("Field count Exceeds " + std::to_string(DbfMaxFields));
        return;
    }
    for (size_t i = 0; i < t.fields.size() && !CalcError; ++i) {
        const int c = col + int(i);
        PutCellText(std::string(1, ActiveSettings.labelPrefix) + t.fields[i].name, row, c);
        if (CalcError) break;
        if (const PoolRef p = FindCell(row, c)) Cell(p)->format = TFormatCode(FieldFormat(t.fields[i]) | FmtProtectedBit);
        TRangeRec one;
        MakeRange(one, c, row, c, row);
        RangeColWidths(one, std::clamp(int(t.fields[i].width), 1, WidestColumn));
    }
    if (CalcError) return;
    // start and count are in records of the file, deleted ones included; a negative start takes
    // the whole table. With 100 records, start 90 and count 50 give first 90 and n 10.
    uint32_t first = 0, n = t.records;
    if (start >= 0) {
        first = std::min(uint32_t(start), t.records);
        n = std::min(uint32_t(std::max(count, 0)), t.records - first);
    }
    bool readFailed = !in.Skip(size_t(first) * t.header.recordLength);
    // Cleared so that a shortage from before this import does not stop it.
    PoolOutOfMemory = 0;
    std::vector<uint8_t> record(t.header.recordLength);
    // Saved for the restore after the loop, which is why the loop is left by break and not by
    // return.
    const TFormatCode templateFormat = CellTemplate.format;
    int r = row;
    for (uint32_t i = 1; i <= n && !CalcError; ++i) {
        if (readFailed) {
            CalcError = 1;
            break;
        }
        if (i % 128 == 0) ToolHost().ShowProgress(int32_t(i), int32_t(n));
        if (!in.Read(record.data(), record.size())) {
            readFailed = true;
            continue;
        }
        if (record[0] == DbfDeleted) continue;
        const char* stop = nullptr;
        // r is the last row filled, so this test comes before r advances; a deleted record was
        // passed over above and does not trigger it.
        if (r == MaxRows - 1)
            stop = "Import stopped at the last row";
        else if (PoolOutOfMemory)
            stop = "Out of Memory";
        if (stop) {
            // The 1 is the record in hand. Counting the rest overwrites record, which is no longer
            // needed because the loop ends here.
            const uint32_t leftOut = 1 + ValidRecords(in, record, n - i);
            // The records entered show before the box that says what was left out.
            ToolHost().RefreshActiveView();
            ShowError(std::string(stop) + ": " + CountOf(leftOut, "record") + " left out");
            CalcError = 1;
            break;
        }
        ++r;
        for (size_t j = 0; j < t.fields.size() && !CalcError; ++j) {
            const std::string text = FieldText(&record[t.offsets[j]], t.fields[j].width);
            if (text.empty()) continue;
            CellTemplate.format = FieldFormat(t.fields[j]);
            EnterField(t.fields[j], text, r, col + int(j));
        }
    }
    CellTemplate.format = templateFormat;
    ToolHost().ShowProgress(0, 1);
    // Told last, after the import of the records the file does hold.
    if (t.truncated) {
        ToolHost().RefreshActiveView();
        ShowError("File may be truncated");
    }
}

void DbfImport(int row, int col, const std::string& name, int32_t count, int32_t start) {
    std::FILE* f = nullptr;
    uint64_t size = 0;
    if (!OpenTable(name, f, size)) return ReadFailed();
    {
        TRecordInput in(f);
        DbfImportStream(in, size, row, col, count, start);
    }
    if (std::fclose(f) != 0) ReadFailed();
}

} // namespace krv
