#include "data/text_exchange/text_import.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "data/exchange_file.h"
#include "data/tool_host.h"
#include "engine/files/disk_path.h"
#include "engine/host/error_box.h"
#include "engine/store/cell_store.h"
#include "engine/store/memory_pool.h"
#include "engine/sheet/cell_entry.h"
#include "engine/values/text_routines.h"

namespace krv {

namespace {

// The cell the next line goes to. Past the last row the lines go on at the
// first row of the next column, unless that column already holds lines of
// this import (or there is none): the import is then full.
class ImportPosition {
public:
    ImportPosition(int row, int col) : row(row), col(col), firstRow_(row), rightmost_(col - 1) {}
    // A line entered here, its cells reaching lastCol; cut when fields past
    // column IV were left out of it.
    void Entered(int lastCol, bool cut = false) {
        ++lines_;
        cutLines_ += cut;
        rightmost_ = std::max(rightmost_, lastCol);
        if (++row > MaxRows - 1) {
            row = firstRow_;
            full_ = ++col > MaxCols - 1 || col <= rightmost_;
        }
    }
    // Whether the next line may go in; if not, the import ends with a message
    // that says why and how many lines went in.
    bool RoomForLine() {
        if (full_) return Stop("Import stopped at the last row");
        // Raised once the pool takes its last block, which still holds a line.
        if (PoolOutOfMemory) return Stop("Out of Memory");
        return true;
    }
    // At the end of the import: the lines cut at column IV, unless a stop said so.
    void End() const {
        if (!stopped_) Tell("");
    }
    int row, col;

private:
    // The lines entered show before the box that says what was left out.
    void Tell(const std::string& stop) const {
        if (stop.empty() && !cutLines_) return;
        ToolHost().RefreshActiveView();
        ShowLeftOut(stop, cutLines_);
    }
    bool Stop(const std::string& reason) {
        Tell(reason + ": " + CountOf(lines_, "line") + " imported");
        CalcError = 1;
        stopped_ = true;
        return false;
    }
    int firstRow_, rightmost_;
    int lines_ = 0, cutLines_ = 0;
    bool full_ = false, stopped_ = false;
};

// Lines of a stream; a line ends at LF, CR LF or a lone CR.
class LineReader {
public:
    // A byte-order mark before the first line is no text of it.
    explicit LineReader(TRecordInput& in) : in_(in) {
        static constexpr char Bom[] = "\xEF\xBB\xBF";
        uint8_t b = 0;
        while (pending_.size() < 3 && in_.Read(&b, 1)) pending_.push_back(char(b));
        if (pending_ == Bom) pending_.clear();
    }
    // The next line, at most ImportLineMax characters of it; false at the
    // end of the input with nothing read.
    bool Next(std::string& line) {
        line.clear();
        uint8_t b = 0;
        bool any = false;
        while (Get(b)) {
            any = true;
            if (b == '\n') return true;
            if (b == '\r') {
                uint8_t next = 0;
                if (Get(next) && next != '\n') pending_.insert(pending_.begin(), char(next));
                return true;
            }
            // A NUL cannot stand in a cell's text, and a TAB would split it
            // into two cells on the clipboard.
            if (line.size() < ImportLineMax) line.push_back(b == 0 || b == '\t' ? ' ' : char(b));
        }
        return any;
    }

private:
    bool Get(uint8_t& b) {
        if (pending_.empty()) return in_.Read(&b, 1);
        b = uint8_t(pending_.front());
        pending_.erase(0, 1);
        return true;
    }
    TRecordInput& in_;
    // Bytes read ahead, given out first.
    std::string pending_;
};

// Enters the line at the position; gives the last column it wrote, and
// whether fields past column IV were left out.
int EnterLine(int mode, const std::string& line, const ImportPosition& at, bool& cut) {
    cut = false;
    if (mode == ImportLabels) {
        std::string text(1, ActiveSettings.labelPrefix);
        text += line;
        if (text.size() > ImportLineMax) text.resize(ImportLineMax);
        PutCellText(text, at.row, at.col);
        return at.col;
    }
    return at.col + PutDelimitedLine(line, at.row, at.col, EntryRule::NoFormulas, cut) - 1;
}

} // namespace

void ImportTextStream(TRecordInput& in, int mode, int row, int col) {
    if (mode != ImportLabels && mode != ImportValues) return;
    ImportPosition at(row, col);
    LineReader lines(in);
    std::string line;
    CalcError = 0;
    PoolOutOfMemory = 0;
    while (lines.Next(line) && at.RoomForLine()) {
        const uint32_t refusals = PoolRefusalCount();
        bool cut = false;
        const int lastCol = EnterLine(mode, line, at, cut);
        // A refusal of the pool inside the line was reported by the entry.
        if (PoolRefusalCount() != refusals) CalcError = 1;
        if (CalcError) break;
        at.Entered(lastCol, cut);
    }
    at.End();
}

bool ListingMatches(const std::string& entry, const std::string& ext) {
    if (ext == "*") return true;
    const size_t dot = entry.find_last_of('.');
    const std::string own = dot == std::string::npos || dot == 0 ? std::string() : entry.substr(dot + 1);
    return Upper(own) == Upper(ext);
}

void ImportText(int mode, int row, int col, const std::string& name, const std::string& folder) {
    if (mode == ImportListing) {
        // Only the extension comes from the name: the search runs here.
        const size_t sep = name.find_last_of("\\/");
        const std::string file = sep == std::string::npos ? name : name.substr(sep + 1);
        const size_t dot = file.find('.');
        const std::string ext = dot == std::string::npos ? "*" : file.substr(dot + 1, 3);
        ImportPosition at(row, col);
        CalcError = 0;
        PoolOutOfMemory = 0;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder.empty() ? std::string(".") : folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::string entry = it->path().filename().string();
            if (!ListingMatches(entry, ext)) continue;
            if (!at.RoomForLine()) return;
            if (entry.size() > ListingNameMax) entry.resize(ListingNameMax);
            PutCellText(std::string(1, ActiveSettings.labelPrefix) + entry, at.row, at.col);
            if (CalcError) break;
            at.Entered(at.col);
        }
        return;
    }
    if (mode != ImportLabels && mode != ImportValues) return;
    const TDiskName disk = FindFileName(name);
    if (disk.found == TNameFound::Several) {
        ShowError(SeveralFilesText(name, disk));
        return;
    }
    uint64_t size = 0;
    std::FILE* f = OpenRegularFile(disk.path, size);
    if (!f) {
        ShowError("File Not Found");
        return;
    }
    {
        TRecordInput in(f);
        ImportTextStream(in, mode, row, col);
    }
    std::fclose(f);
}

} // namespace krv
