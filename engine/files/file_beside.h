#pragma once
// Files replaced whole: the new contents are written to a temporary file
// beside the target, which takes the target's place only once complete, so
// a failed or killed write never leaves half a file under the target's name
// (but for a folder that takes no new file, where the target is written in
// place: TFileBeside below).
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <string_view>

namespace krv {

// The file a chain of symbolic links ends at: a file is replaced there,
// never the link.
std::string FollowLinks(std::string path);

// Something at path that must not be replaced: no regular file, or a file
// the user may not write (by its mode bits alone, as a privileged user may
// write anything).
bool IsWriteProtected(const std::string& path);

// Makes backup a second name of the file at path, replacing what the
// backup name held; a copy where the file system has no second names. The
// file's own name holds it throughout and the backup's name takes it in one
// rename, so a kill at any instant leaves each name with a whole file. A
// directory at backup is never replaced. False (errno set) when no backup
// could be made.
bool KeepBackup(const std::string& path, const std::string& backup);

// The temporary file beside a target: the target's name, ".~" and a number.
// It is held locked while this object lives, so a file of that naming that
// no one holds was left by a write that never ended (the program was
// killed); such files are removed before a new one is made, and the names
// never run out.
//
// Where the folder's permissions refuse a new file but the target is a
// regular file the user may write, the target itself is written (InPlace):
// no backup can be made beside it. The new contents are then gathered in
// memory, and Close reserves the room they need in the target before a byte
// of the old contents is touched, so that a full disk leaves the old file
// whole; only a write that fails after that leaves the file incomplete.
class TFileBeside {
public:
    explicit TFileBeside(const std::string& target);
    // Removes the temporary file unless it has taken the target's place.
    ~TFileBeside();
    TFileBeside(const TFileBeside&) = delete;
    TFileBeside& operator=(const TFileBeside&) = delete;

    // nullptr when neither a new file nor the target in place could be
    // opened (errno tells why the folder refused the new file).
    std::FILE* File() const { return file_; }
    // The file written: the temporary file, or the target when in place.
    const std::string& Name() const { return name_; }
    bool InPlace() const { return inPlace_; }
    // Closes the stream (in place: writes the gathered contents over the
    // target's); false when that failed.
    bool Close();
    // After a failed Close in place: the old contents were being written
    // over, so the target holds neither version whole.
    bool LeftIncomplete() const { return incomplete_; }
    // Renames the closed file to the target (in place there is nothing to
    // rename); false (errno set) when that failed.
    bool Replace();

private:
    void OpenInPlace();
    bool WriteInPlace();

    std::string target_, name_;
    std::FILE* file_ = nullptr;
    int lock_ = -1;
    // In place: the target, and the new contents gathered for it.
    int targetFd_ = -1;
    std::string contents_;
    bool inPlace_ = false, incomplete_ = false;
};

// The write of new contents over a target in place (pwrite); tests put in
// one that fails part-way.
using TPositionedWrite = ssize_t (*)(int fd, const void* bytes, size_t count, off_t offset);
extern TPositionedWrite InPlaceWrite;

// The one message of a failed write: "Cannot write <path>: " and why, then
// what the name holds now. A folder there "is a folder", anything else that
// is no regular file "is not a regular file"; otherwise the system's reason
// for error and "the old file was kept", "nothing was written" or, where a
// write in place had begun, "the file on disk is now incomplete". A path too
// long for an error box loses its middle to "...".
std::string WriteFailedText(const std::string& path, int error, bool incomplete = false);

// What the user is told after a file was written in place: it went through,
// but neither a backup nor the old file survives a failed write.
inline constexpr const char* SavedInPlaceNote =
    "Saved in place: the folder takes no new file, so no backup or safe copy was kept";

// Replaces the file at path with bytes through a TFileBeside (in place where
// the folder takes no new file), the old file first kept under the backup's
// name when one is given (a failure there is not reported). The name goes
// through the names rule (disk_path.h). Empty when the file was written, else
// the message of WriteFailedText or of several matching names; a
// write-protected file is never written.
std::string ReplaceFile(const std::string& path, std::string_view bytes, const std::string& backup = {});

} // namespace krv
