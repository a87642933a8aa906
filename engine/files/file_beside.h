#pragma once
// Files replaced whole: the new contents are written to a temporary file
// beside the target, which takes the target's place only once complete, so
// a failed or killed write never leaves half a file under the target's name.
#include <cstdio>
#include <string>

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
class TFileBeside {
public:
    explicit TFileBeside(const std::string& target);
    // Removes the temporary file unless it has taken the target's place.
    ~TFileBeside();
    TFileBeside(const TFileBeside&) = delete;
    TFileBeside& operator=(const TFileBeside&) = delete;

    // nullptr when the folder refuses a new file (errno tells why).
    std::FILE* File() const { return file_; }
    const std::string& Name() const { return name_; }
    // Closes the stream; false when the close failed.
    bool Close();
    // Renames the closed file to the target; false (errno set) when that failed.
    bool Replace();

private:
    std::string target_, name_;
    std::FILE* file_ = nullptr;
    int lock_ = -1;
};

} // namespace krv
