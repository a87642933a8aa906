/*
 * Opens files for an import and carries an export from its temporary file to its target. The
 * constructor resolves the name and creates the temporary file, the caller writes through File()
 * and reports its own errors with Failed, and Commit finishes. The first error is kept in error_:
 * it blocks the commit and is the one FailureText explains.
 */
#include "data/exchange_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "engine/files/disk_path.h"
#include "engine/files/file_beside.h"
#include "engine/host/error_box.h"

namespace krv {

namespace fs = std::filesystem;

std::string CountOf(int64_t n, const std::string& noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

std::string LeftOutText(const std::string& stop, int cutLines) {
    // For 2 cut lines and the stop "Sheet full" the text is "Sheet full, 2 lines cut at column
    // IV"; without a stop it is "Fields past column IV left out: 2 lines cut".
    const std::string cut = CountOf(cutLines, "line") + " cut";
    if (!stop.empty()) return cutLines ? stop + ", " + cut + " at column IV" : stop;
    return cutLines ? "Fields past column IV left out: " + cut : std::string();
}

void ShowLeftOut(const std::string& stop, int cutLines) {
    if (const std::string text = LeftOutText(stop, cutLines); !text.empty()) ShowError(text);
}

std::FILE* OpenRegularFile(const std::string& path, uint64_t& size) {
    size = 0;
    std::error_code ec;
    // Checked before fopen, because opening a FIFO can already block.
    if (path.empty() || !fs::is_regular_file(fs::status(path, ec))) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    const uintmax_t n = fs::file_size(path, ec);
    // On an error file_size returns the largest value, which must not pass for a length.
    size = ec ? 0 : uint64_t(n);
    return f;
}

TReplacingFile::TReplacingFile(const std::string& path) {
    if (path.empty()) {
        error_ = ENOENT;
        return;
    }
    const TDiskName disk = FindFileName(path);
    if (disk.found == TNameFound::Several) {
        several_ = SeveralFilesText(path, disk);
        error_ = EEXIST;
        return;
    }
    shown_ = disk.path;
    // Messages show the name as found, while the rename works on the link's end, so a symbolic
    // link survives the export.
    target_ = FollowLinks(disk.path);
    // A directory, a FIFO or a file the user may not write stays as it is.
    if (IsWriteProtected(target_)) {
        error_ = EACCES;
        return;
    }
    temp_ = std::make_unique<TFileBeside>(target_);
    if (!temp_->File()) error_ = errno;
    inPlace_ = temp_->InPlace();
}

TReplacingFile::~TReplacingFile() = default;

bool TReplacingFile::Commit() {
    std::FILE* f = File();
    if (!f) return false;
    // A failure recorded earlier stops the commit even when the flush succeeds.
    const bool written = !error_ && std::fflush(f) == 0 && !std::ferror(f);
    if (!written) Failed();
    bool replaced = false;
    // Closing can still report a failed write, so it comes before the replacement.
    if (written && !temp_->Close()) {
        Failed();
        incomplete_ = temp_->LeftIncomplete();
    } else if (written) {
        std::error_code ec;
        // The temporary file takes over the old file's permissions, which the rename would
        // otherwise lose.
        if (!inPlace_ && fs::exists(target_, ec)) fs::permissions(temp_->Name(), fs::status(target_, ec).permissions(), ec);
        replaced = temp_->Replace();
        if (!replaced) Failed();
    }
    // A failed write leaves nothing beside the target, even while its message shows.
    temp_.reset();
    if (replaced && inPlace_) ShowNotice(SavedInPlaceNote);
    return replaced;
}

void TReplacingFile::Failed() {
    // Keeps the first reason; EIO stands in when errno is 0, so that a failure never looks like
    // none.
    if (!error_) error_ = errno ? errno : EIO;
}

std::string TReplacingFile::FailureText() const {
    return several_.empty() ? WriteFailedText(shown_, error_, incomplete_) : several_;
}

} // namespace krv
