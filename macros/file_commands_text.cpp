// The text files a macro writes line by line, and its directory commands.
// None of them stops the macro: each leaves its outcome in LastIOResult.
// Their names go through the names rule, as every name the program takes.
#include "macros/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/files/disk_path.h"
#include "engine/functions/functions_lookup.h"
#include "engine/host/error_box.h"
#include "macros/macro_commands.h"
#include "macros/macro_interpreter.h"

namespace krv {

std::string MacroDirectory;

namespace {

namespace fs = std::filesystem;

// Slots 1..TextFileCount; slot 0 is never used.
std::array<std::unique_ptr<TTextFileSlot>, TextFileCount + 1> TextFiles;

// The whole line WRITELN puts out, its line end included.
constexpr size_t TextLineMax = 240;

bool IsHandle(int32_t h) { return h >= 1 && h <= TextFileCount; }

void Discard(std::unique_ptr<TTextFileSlot>& slot) {
    if (slot && slot->file) std::fclose(slot->file);
    slot.reset();
}

// Opens a regular file in the mode. Anything else (a FIFO, a device, a
// directory) is refused before it is opened, so that nothing waits for a
// writer or a reader, and the file opened is checked once more.
int32_t OpenTextFile(const std::string& path, int mode, std::FILE*& file) {
    file = nullptr;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return IOError::AccessDenied;
    } else if (errno != ENOENT || mode == TextRead) {
        return IOErrorNumber(errno, path);
    }
    int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    flags |= mode == TextRead ? O_RDONLY : O_WRONLY | O_CREAT | (mode == TextAppend ? O_APPEND : 0);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return IOErrorNumber(errno, path);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return IOError::AccessDenied;
    }
    if (mode == TextRewrite && ::ftruncate(fd, 0) != 0) {
        const int e = errno;
        ::close(fd);
        return IOErrorNumber(e, path);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file = ::fdopen(fd, mode == TextRead ? "rb" : mode == TextAppend ? "ab" : "wb");
    if (!file) {
        const int e = errno;
        ::close(fd);
        return IOErrorNumber(e, path);
    }
    return 0;
}

void OpenCommand(int32_t handle, int32_t mode, const std::string& name) {
    if (!IsHandle(handle)) {
        LastIOResult = IOError::InvalidHandle;
        return;
    }
    // The handle's old file is closed first: its descriptor would be lost.
    std::unique_ptr<TTextFileSlot>& slot = TextFiles[size_t(handle)];
    Discard(slot);
    slot = std::make_unique<TTextFileSlot>();
    slot->mode = mode;
    if (!FoundMacroPath(name, slot->name)) return;
    if (mode < TextRead || mode > TextAppend) {
        LastIOResult = IOError::InvalidMode;
        return;
    }
    LastIOResult = OpenTextFile(slot->name, mode, slot->file);
}

void WriteCommand(int32_t handle, const std::string& text) {
    if (!IsHandle(handle)) {
        LastIOResult = IOError::InvalidHandle;
        return;
    }
    const TTextFileSlot* slot = TextFiles[size_t(handle)].get();
    if (!slot || !slot->file) {
        LastIOResult = IOError::NotOpen;
        return;
    }
    if (slot->mode == TextRead) {
        LastIOResult = IOError::NotOpenForOutput;
        return;
    }
    // On disk after each command, whatever happens to the program next.
    errno = 0;
    const bool ok = std::fwrite(text.data(), 1, text.size(), slot->file) == text.size() && std::fflush(slot->file) == 0;
    if (ok) {
        LastIOResult = 0;
        return;
    }
    const int e = errno;
    std::clearerr(slot->file);
    LastIOResult = e ? IOErrorNumber(e, slot->name) : IOError::GeneralFailure;
}

void CloseCommand(int32_t handle) {
    if (!IsHandle(handle)) {
        LastIOResult = IOError::InvalidHandle;
        return;
    }
    std::unique_ptr<TTextFileSlot>& slot = TextFiles[size_t(handle)];
    if (!slot || !slot->file) {
        slot.reset();
        LastIOResult = IOError::NotOpen;
        return;
    }
    const std::string name = slot->name;
    const bool ok = std::fclose(slot->file) == 0;
    const int e = errno;
    slot->file = nullptr;
    slot.reset();
    LastIOResult = ok ? 0 : IOErrorNumber(e, name);
}

// The directory relative names use from now on; the program's own current
// directory stays where it is.
void ChdirCommand(const std::string& arg) {
    std::string path;
    if (!FoundMacroPath(arg, path)) return;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        LastIOResult = errno == ENOENT ? IOError::PathNotFound : IOErrorNumber(errno, path);
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        LastIOResult = IOError::PathNotFound;
        return;
    }
    if (::access(path.c_str(), X_OK) != 0) {
        LastIOResult = IOErrorNumber(errno, path);
        return;
    }
    std::error_code ec;
    std::string dir = fs::absolute(path, ec).lexically_normal().string();
    if (ec) {
        LastIOResult = IOError::PathNotFound;
        return;
    }
    if (dir.empty() || dir.back() != '/') dir += '/';
    MacroDirectory = dir;
    LastIOResult = 0;
}

} // namespace

const TTextFileSlot* TextFileSlot(int handle) { return IsHandle(handle) ? TextFiles[size_t(handle)].get() : nullptr; }

void CloseTextFiles() {
    for (auto& slot : TextFiles) Discard(slot);
}

std::string MacroPath(const std::string& name) {
    if (name.empty() || MacroDirectory.empty() || name[0] == '/' || name[0] == '\\') return name;
    return MacroDirectory + name;
}

bool FoundMacroPath(const std::string& name, std::string& path) {
    const TDiskName disk = FindFileName(MacroPath(name));
    path = disk.path;
    if (disk.found != TNameFound::Several) return true;
    ShowNotice(SeveralFilesText(name, disk));
    LastIOResult = IOError::AccessDenied;
    return false;
}

int32_t IOErrorNumber(int error, const std::string& path) {
    switch (error) {
    case 0: return 0;
    case ENOENT: {
        // A missing file in a directory that is there, or a missing directory.
        std::error_code ec;
        const fs::path parent = fs::path(path).parent_path();
        return parent.empty() || fs::is_directory(parent, ec) ? IOError::FileNotFound : IOError::PathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return IOError::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ENXIO:
    case EBUSY:
    case ETXTBSY: return IOError::AccessDenied;
    case EMFILE:
    case ENFILE: return IOError::TooManyFiles;
    case ENOSPC:
    case EDQUOT: return IOError::DiskFull;
    case EEXIST: return IOError::AlreadyExists;
    case ENOTEMPTY: return IOError::DirectoryNotEmpty;
    default: return IOError::GeneralFailure;
    }
}

void ExecTextFileCommand(char letter) {
    switch (letter) {
    case 'O': {
        const int32_t handle = ReadArgInt();
        const int32_t mode = ReadArgInt();
        OpenCommand(handle, mode, ReadArgString());
        break;
    }
    case 'A': {
        const int32_t handle = ReadArgInt();
        OpenCommand(handle, TextAppend, ReadArgString());
        break;
    }
    case 'W': {
        const int32_t handle = ReadArgInt();
        WriteCommand(handle, ReadArgString());
        break;
    }
    case 'F': {
        const int32_t handle = ReadArgInt();
        std::string line = ReadArgString();
        // The line keeps its end however long the text.
        if (line.size() > TextLineMax - 2) line.resize(TextLineMax - 2);
        WriteCommand(handle, line + "\r\n");
        break;
    }
    case 'C': CloseCommand(ReadArgInt()); break;
    case 'H':
    case 'M':
    case 'D': {
        const std::string arg = ReadArgString();
        if (arg.empty()) break;
        if (letter == 'H') {
            ChdirCommand(arg);
            break;
        }
        // One level only: the system call makes or removes no parent.
        std::string path;
        if (!FoundMacroPath(arg, path)) break;
        const int r = letter == 'M' ? ::mkdir(path.c_str(), 0777) : ::rmdir(path.c_str());
        LastIOResult = r == 0 ? 0 : IOErrorNumber(errno, path);
        break;
    }
    default: MacroSyntaxError(); break;
    }
}

} // namespace krv
