#include "data/file_ops.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/files/disk_path.h"
#include "engine/files/file_beside.h"
#include "data/window_records.h"
#include "data/worksheet/worksheet_reader.h"
#include "data/worksheet/worksheet_writer.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/store/cell_walk.h"
#include "engine/host/error_box.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/link_cache.h"
#include "engine/formula/recalc.h"
#include "engine/files/settings_file.h"
#include "engine/values/text_routines.h"

namespace krv {

bool LoadFoundLinks = false;

namespace {

namespace fs = std::filesystem;

// Set while RefreshFileLinks reads the linked files.
bool LinkMode = false;
// Set while an external sheet is read into a document of its own.
bool ExternalRead = false;

// ".WKS" when the file part of the name has no extension.
// Dropping a replaced file frees its pages and disk blocks, and waits for the
// disk while the file is still being written back (over 10 ms for a large
// sheet saved a moment ago). The save holds the files it replaces open and
// hands the last close, where that work happens, to a worker. Small files
// are closed at once: their close costs less than starting the worker.
class TReplacedFiles {
public:
    void Hold(const std::string& path) {
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(path, ec))) return;
        const uintmax_t size = fs::file_size(path, ec);
        bytes_ += ec ? SmallFile : size;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) held_.push_back(f);
    }
    ~TReplacedFiles() {
        if (held_.empty()) return;
        if (bytes_ < SmallFile) {
            TCloser::CloseAll(held_);
            return;
        }
        static TCloser closer;
        closer.Close(std::move(held_));
    }

private:
    // One worker, started by the first save that replaces a file and kept:
    // a thread started per save costs more than a small save's own work.
    // One batch at a time, as before; the last is closed before exit.
    class TCloser {
    public:
        static void CloseAll(const std::vector<std::FILE*>& files) {
            for (std::FILE* f : files) std::fclose(f);
        }
        ~TCloser() {
            {
                const std::lock_guard lock(mutex_);
                stop_ = true;
            }
            wake_.notify_all();
            // The worker closes what it was handed before it ends.
            if (worker_.joinable()) worker_.join();
        }
        void Close(std::vector<std::FILE*> files) {
            std::unique_lock lock(mutex_);
            if (!worker_.joinable() && !Start()) {
                lock.unlock();
                CloseAll(files);
                return;
            }
            done_.wait(lock, [this] { return pending_.empty() && !busy_; });
            pending_ = std::move(files);
            lock.unlock();
            wake_.notify_one();
        }

    private:
        bool Start() {
            try {
                worker_ = std::thread([this] { Work(); });
                return true;
            } catch (const std::system_error&) {
                return false;
            }
        }
        void Work() {
            std::unique_lock lock(mutex_);
            for (;;) {
                wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
                if (pending_.empty()) return;
                const std::vector<std::FILE*> files = std::move(pending_);
                pending_.clear();
                busy_ = true;
                lock.unlock();
                CloseAll(files);
                lock.lock();
                busy_ = false;
                done_.notify_all();
            }
        }
        std::mutex mutex_;
        std::condition_variable wake_, done_;
        std::vector<std::FILE*> pending_;
        bool busy_ = false, stop_ = false;
        std::thread worker_;
    };
    static constexpr uintmax_t SmallFile = 1 << 20;
    std::vector<std::FILE*> held_;
    uintmax_t bytes_ = 0;
};

// Only regular files are read: a FIFO or a device would keep the reader
// waiting. notRegular tells that something else stands at the path.
std::FILE* OpenRegularFile(const std::string& path, bool* notRegular = nullptr) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (notRegular) *notRegular = fs::exists(st) && !fs::is_regular_file(st);
    if (path.empty() || !fs::is_regular_file(st)) return nullptr;
    return std::fopen(path.c_str(), "rb");
}

void ReportReadFailure(const TReadContext& ctx) {
    if (ctx.quiet) return;
    if (ctx.invalidFormula) ShowError("Invalid Formula was deleted!");
    // What was read stays, but the document must not pass for the file.
    if (!ctx.runtimeFailure.empty()) {
        WindowRecords().ClearTitle();
        ShowError(ctx.runtimeFailure);
    } else if (ctx.outOfMemory) {
        WindowRecords().ClearTitle();
        ShowError("Out of Memory/File may be truncated");
    } else if (ctx.truncated) {
        WindowRecords().ClearTitle();
        ShowError("File may be truncated");
    } else if (ctx.placementFailed) {
        if (!ctx.merge) WindowRecords().ClearTitle();
        ShowError(ErrorText);
    } else if (ctx.sourceGiven && ctx.window.col1 > ctx.window.col2) {
        // A source the file does not hold merged nothing: say so.
        if (ctx.sourceName.empty())
            ShowError(ErrorText);
        else
            ShowError("Range name " + ctx.sourceName + " not found" +
                      (ctx.fileName.empty() ? std::string() : " in " + ctx.fileName));
    }
}

// Sets up the context of one read from the flags and the source.
TReadContext ReadContext(int32_t flags, const TRangeRec& target, const std::string& source) {
    TReadContext ctx;
    ctx.link = LinkMode;
    ctx.external = ExternalRead;
    ctx.quiet = LinkMode || ExternalRead;
    if (LinkMode) return ctx;
    ctx.merge = (flags & ReadMerge) != 0;
    if (!ctx.merge) return ctx;
    ctx.valuesOnly = (flags & ReadValuesOnly) != 0;
    ctx.arithmetic = flags & 3;
    ctx.targetRow = std::max<int>(target.row1, 0);
    ctx.targetCol = std::max<int>(target.col1, 0);
    ctx.highRow = ctx.targetRow;
    ctx.highCol = ctx.targetCol;
    if (!source.empty()) {
        ctx.sourceGiven = true;
        const TRangeRec nothing{1, 1, 0, 0}; // no cell until the name is found
        ctx.window = nothing;
        if (source.find("..") != std::string::npos) {
            TRangeRec r;
            CalcError = 0;
            ParseRange(source, r);
            if (!CalcError && r.col1 >= 0) {
                ctx.window.col1 = std::min(r.col1, r.col2);
                ctx.window.col2 = std::max(r.col1, r.col2);
                ctx.window.row1 = std::min(r.row1, r.row2);
                ctx.window.row2 = std::max(r.row1, r.row2);
            }
            CalcError = 0;
        } else {
            ctx.sourceName = source;
            SqueezeUpper(ctx.sourceName);
        }
    }
    if (ctx.window.col1 <= ctx.window.col2) {
        ctx.rowOffset = ctx.targetRow - ctx.window.row1;
        ctx.colOffset = ctx.targetCol - ctx.window.col1;
    }
    return ctx;
}

// Everything after the stream: formulas resolved, a merge recalculated,
// the focus, the messages.
void FinishRead(TReadContext& ctx, int32_t flags, uint32_t refusals) {
    if (ctx.link) return;
    // Formulas in file form must never outlive the read (whatever the flags
    // say): their references would be taken for cells.
    if (!ctx.valuesOnly && !ResolveLoadedFormulas(ctx.fileFormulas)) ctx.outOfMemory = true;
    // Whatever the pool refused is missing from the sheet, or never updates.
    if (PoolRefusalCount() != refusals) ctx.outOfMemory = true;
    if (ctx.merge && !(flags & ReadUnresolved)) {
        GetCursorCell();
        MakeRange(CurRange, CursorCol, CursorRow, ctx.highCol, ctx.highRow);
        RecalcAll();
    }
    if (ctx.focusActivePane) WindowRecords().FocusActivePane();
    ReportReadFailure(ctx);
}

void ReadFrom(TRecordInput& in, int32_t flags, const TRangeRec& target, const std::string& source,
              const std::string& fileName) {
    TReadContext ctx = ReadContext(flags, target, source);
    ctx.fileName = fileName.substr(fileName.find_last_of("\\/") + 1);
    // The list of the formulas read keeps its storage from one read to the
    // next: its pages are in memory already. A read within a read (an
    // external sheet) makes its own.
    static std::vector<PoolRef> keptFormulas;
    ctx.fileFormulas.swap(keptFormulas);
    const uint32_t refusals = PoolRefusalCount();
    ReadWorksheetStream(in, ctx);
    FinishRead(ctx, flags, refusals);
    ctx.fileFormulas.clear();
    if (ctx.fileFormulas.capacity() > keptFormulas.capacity()) ctx.fileFormulas.swap(keptFormulas);
}

// The document of an external reference: read under its own pool key into
// its own cell table, values only; nothing of the referring document (names,
// flags, modified state) changes.
TCellTable* LoadExternalWorksheet(const std::string& fileName) {
    int doc = 0;
    if (FindExternalDoc(fileName, doc)) return SheetDocs[size_t(doc)].cellTable.get();
    if (!DiskFileExists(fileName)) return nullptr;
    if (!OpenSheetDoc(fileName, doc)) {
        if (!doc) return nullptr; // the document table is full
        SheetDocs[size_t(doc)].windows -= 1;
        return SheetDocs[size_t(doc)].cellTable.get();
    }
    TSheetDoc& d = SheetDocs[size_t(doc)];
    d.external = true;
    const uint8_t savedError = CalcError;
    const std::string savedText = ErrorText;
    const TSheetSettings savedSettings = ActiveSettings;
    StoreSheetContext();
    SetPoolKey(d.poolKey);
    CellTable = d.cellTable.get();
    LastRow = LastCol = 0;
    ExternalRead = true;
    ReadWorksheetFile(fileName, ReadExternalSheet, TRangeRec{0, 0, 0, 0}, "");
    ExternalRead = false;
    d.lastRow = LastRow;
    d.lastCol = LastCol;
    LoadSheetContext();
    ActiveSettings = savedSettings;
    ErrorText = savedText;
    CalcError = savedError;
    return d.cellTable.get();
}

} // namespace

std::string BackupFileName(const std::string& name) {
    if (name.empty()) return name;
    std::string b = name;
    b.back() = b.back() >= 'a' && b.back() <= 'z' ? 'b' : 'B';
    return b;
}

bool WriteWorksheetFile(const std::string& name, bool extract, const TRangeRec& range) {
    const TDiskName disk = FindFileName(name);
    if (disk.found == TNameFound::Several) {
        ShowError(SeveralFilesText(name, disk));
        return false;
    }
    const std::string path = FollowLinks(disk.path);
    ErrorText = "Unable to WRITE";
    if (path.empty()) {
        ShowError(WriteFailedText(name, ENOENT));
        return false;
    }
    if (IsWriteProtected(path)) {
        ShowError(WriteFailedText(disk.path, EACCES));
        return false;
    }
    TFileBeside temp(path);
    std::FILE* f = temp.File();
    int error = errno;
    bool written = false;
    if (f) {
        // The kernel takes a file in large writes several times faster than
        // in the record stream's 16 KB blocks. The records are made in one
        // large buffer that goes to the kernel as it stands, the stream
        // unbuffered; it is kept from one save to the next, its pages
        // already mapped.
        constexpr size_t writeBufferSize = size_t(1) << 20;
        static const std::unique_ptr<uint8_t[]> writeBuffer = std::make_unique_for_overwrite<uint8_t[]>(writeBufferSize);
        std::setvbuf(f, nullptr, _IONBF, 0);
        TRecordOutput out(f, writeBuffer.get(), writeBufferSize);
        WriteWorksheetStream(out, extract, range);
        written = out.Flush() && std::fflush(f) == 0 && !std::ferror(f) && temp.Close();
        error = errno;
    }
    std::error_code ec;
    if (!written) {
        ShowError(WriteFailedText(disk.path, error, temp.LeftIncomplete()));
        return false;
    }
    // The complete file takes the old one's place in one rename, the old one
    // kept first under the backup's name when backups are on; a save that
    // cannot keep it fails. Written in place, the old file is gone already.
    TReplacedFiles replaced;
    if (const fs::file_status st = fs::status(path, ec); !temp.InPlace() && fs::exists(st)) {
        fs::permissions(temp.Name(), st.permissions(), ec);
        replaced.Hold(path);
        // The backup's name is looked up only when one is kept: a name not on
        // disk costs a scan of the folder.
        if (const std::string backup = MakeBackups ? DiskPath(BackupFileName(path)) : path; backup != path) {
            replaced.Hold(backup);
            if (!KeepBackup(path, backup)) {
                ShowError(WriteFailedText(backup, errno));
                return false;
            }
        }
    }
    if (!temp.Replace()) {
        ShowError(WriteFailedText(disk.path, errno));
        return false;
    }
    if (!extract) ActiveSettings.modified = 0;
    if (temp.InPlace()) ShowNotice(SavedInPlaceNote);
    return true;
}

void ReadWorksheetFile(const std::string& name, int32_t flags, const TRangeRec& target, const std::string& source) {
    std::string stored = name;
    if (LinkMode && LinkCursorFile >= 0 && size_t(LinkCursorFile) < LinkFiles.size())
        stored = LinkFiles[size_t(LinkCursorFile)].name;
    const TDiskName disk = FindWorksheetName(stored);
    ErrorText = "Disk Error";
    bool notRegular = false;
    std::FILE* f = disk.found == TNameFound::Several ? nullptr : OpenRegularFile(disk.path, &notRegular);
    if (!f) {
        // A linked file that is missing or unreadable gives N/A without a
        // word; one whose name several files match is named, as everywhere.
        if (LinkMode && disk.found == TNameFound::Several) ShowError(SeveralFilesText(stored, disk));
        if (LinkMode || ExternalRead) return;
        WindowRecords().ClearTitle();
        ShowError(disk.found == TNameFound::Several ? SeveralFilesText(stored, disk)
                  : notRegular                      ? "Invalid WKS File!"
                                                    : "Unable to Open File");
        return;
    }
    TRecordInput in(f);
    if (!in.AtEnd()) ReadFrom(in, flags, target, source, disk.path);
    std::fclose(f);
}

void ReadWorksheetBytes(const uint8_t* data, size_t size, int32_t flags, const TRangeRec& target,
                        const std::string& source) {
    if (size == 0) return;
    ErrorText = "Disk Error";
    TRecordInput in(data, size);
    ReadFrom(in, flags, target, source, "");
}

bool ResolveLoadedFormulas(std::vector<PoolRef>& cells) {
    MakeRange(CurRange, 0, 0, LastCol, LastRow);
    // Registered row by row, as a walk over the sheet meets them: a file
    // may hold its cells in any order. A cell read twice is one position.
    const auto position = [](PoolRef p) {
        const TCellRec* c = reinterpret_cast<const TCellRec*>(PoolPtrFast(p));
        return int(c->row) * MaxCols + c->column;
    };
    const auto before = [&](PoolRef a, PoolRef b) { return position(a) < position(b); };
    if (!std::is_sorted(cells.begin(), cells.end(), before)) std::sort(cells.begin(), cells.end(), before);
    const uint32_t refusals = PoolRefusalCount();
    bool registered = true;
    const TRegisteringAll all(cells.size());
    TSheetDoc* doc = CurSheetDoc();
    for (const PoolRef cell : cells) {
        TCellRec* c = Cell(cell);
        // Read again since as another kind, or met before.
        if (!(c->kind & KindFileRefsBit)) continue;
        c->kind &= 0x0F;
        // Every reference leaves the file form: a cell that cannot be
        // made becomes a deleted reference, so the walk never stops early.
        LinkUsed = 0;
        if (!RelocateAndRegister(cell, doc)) registered = false;
        if (CalcError && HasFreeMemory()) CalcError = 0;
        if (LinkUsed) {
            LinkUsed = 0;
            EvaluateCell(cell);
            LoadFoundLinks = true;
            doc = CurSheetDoc(); // the one the evaluation, which reads other files, left current
        }
    }
    return registered && PoolRefusalCount() == refusals;
}

void RefreshFileLinks() {
    if (LinkFiles.empty()) return;
    LinkMode = true;
    for (size_t i = 0; i < LinkFiles.size(); ++i) {
        StartLinkFile(int(i));
        ReadWorksheetFile("", 0, TRangeRec{0, 0, 0, 0}, "");
        CalcError = 0;
    }
    LinkMode = false;
}

void ListFileNames(const std::string& name, std::vector<std::string>& list) {
    std::FILE* f = OpenRegularFile(DiskPath(name));
    if (!f) return;
    TRecordInput in(f);
    ReadStreamNames(in, list);
    std::fclose(f);
}

bool IsWorksheetFile(const std::string& name) {
    std::FILE* f = name.empty() ? nullptr : OpenRegularFile(DiskPath(name));
    if (!f) return false;
    uint8_t h[4];
    const bool ok = std::fread(h, 1, 4, f) == 4 && h[2] == 2 && h[3] == 0;
    std::fclose(f);
    return ok;
}

void InitWorksheetFiles() { LoadExternalSheet = &LoadExternalWorksheet; }

} // namespace krv
