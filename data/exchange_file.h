#pragma once
// The disk side of the text and dBase exchange and of saves: only regular
// files are read (a FIFO or a device would keep the reader waiting), and a
// file is written beside its target, which it replaces only once complete.
#include <cstdint>
#include <cstdio>
#include <string>

namespace krv {

// Opens a regular file for reading and gives its size; nullptr for a missing
// or unreadable name, a directory, a FIFO or a device.
std::FILE* OpenRegularFile(const std::string& path, uint64_t& size);

// The file a symbolic link names (through a chain of links): a save or an
// export replaces that file, never the link.
std::string LinkTarget(std::string path);
// Something at path that must not be replaced: a file the user may not write
// (its mode bits say so, or it cannot be opened for writing), or no regular
// file at all (a directory, a FIFO, a device).
bool IsWriteProtected(const std::string& path);
// A new file beside path that no one else has, its name in temp: where a
// file is written before it replaces the old one. nullptr (temp empty) when
// the folder refuses.
std::FILE* CreateBeside(const std::string& path, std::string& temp);

// A file written under a temporary name beside the target (a symbolic link
// is followed to the file it names). Commit puts it in the target's place;
// without a commit the temporary file is removed. A write-protected target
// is not written at all.
class TReplacingFile {
public:
    explicit TReplacingFile(const std::string& path);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;
    // nullptr when the file cannot be created.
    std::FILE* File() const { return file_; }
    // The temporary file's name, for a writer that opens the file by name.
    const std::string& TempPath() const { return temp_; }
    // Closes and renames; false when a write, the close or the rename failed,
    // the target then staying as it was.
    bool Commit();

private:
    void Discard();
    std::string target_, temp_;
    std::FILE* file_ = nullptr;
};

} // namespace krv
