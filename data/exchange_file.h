#pragma once
// The disk side of the text and dBase exchange: only regular files are read
// (a FIFO or a device would keep the reader waiting), and an export is
// written beside its target, which it replaces only once complete.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/files/file_beside.h"

namespace krv {

// "1 record", "2 records": a count in the exchange's messages.
std::string CountOf(int64_t n, const std::string& noun);
// One message for what an import or a paste left out: stop, why it ended
// early and its count (empty when it ran to its end), and the lines whose
// fields past column IV it cut: its text, empty when there is neither.
std::string LeftOutText(const std::string& stop, int cutLines);
// Shows that text, when there is one.
void ShowLeftOut(const std::string& stop, int cutLines);

// Opens a regular file for reading and gives its size; nullptr for a missing
// or unreadable name, a directory, a FIFO or a device.
std::FILE* OpenRegularFile(const std::string& path, uint64_t& size);

// A file written under a temporary name beside the target (a symbolic link
// is followed to the file it names); the name goes through the names rule
// (disk_path.h), and one that several files match is not written at all.
// Commit puts the file in the target's place; without a commit the temporary
// file is removed. A write-protected target (a read-only file, a directory,
// a FIFO or a device) is not opened at all. Where the folder takes no new
// file the target is written in place (TFileBeside), and a successful commit
// says so.
class TReplacingFile {
public:
    explicit TReplacingFile(const std::string& path);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;
    // nullptr when the file cannot be created; FailureText() then says why.
    std::FILE* File() const { return temp_ ? temp_->File() : nullptr; }
    // Closes and renames; false when a write, the close or the rename failed,
    // the target then staying as it was (but for a write in place that had
    // begun).
    bool Commit();
    // For a write of the caller's that failed: errno becomes the reason,
    // unless an earlier failure gave one.
    void Failed();
    // After a failure: which file, why, and what its name holds now
    // (WriteFailedText), or the names that several files match.
    std::string FailureText() const;

private:
    std::string shown_, target_, several_;
    std::unique_ptr<TFileBeside> temp_;
    int error_ = 0;
    bool inPlace_ = false, incomplete_ = false;
};

} // namespace krv
