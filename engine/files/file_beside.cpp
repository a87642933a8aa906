#include "engine/files/file_beside.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "engine/files/disk_path.h"

namespace krv {

namespace {

namespace fs = std::filesystem;

constexpr const char* TempMark = ".~";

// The file at path is still the one open as fd.
bool StillAt(int fd, const std::string& path) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// Removes the temporary files of the target that no one holds locked. A
// write takes the first free name, so they are looked for by name from the
// first up to the first free one, without reading the folder, which may hold
// thousands of files: one look when none was left.
void RemoveStale(const std::string& target) {
    for (unsigned i = 0;; ++i) {
        const std::string path = target + TempMark + std::to_string(i);
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0) return;
        if (!S_ISREG(named.st_mode)) continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillAt(fd, path))
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// The open file copied into a new file at backup.
bool CopyAsBackup(int from, const std::string& path, const std::string& backup) {
    TFileBeside copy(backup);
    std::FILE* out = copy.File();
    if (!out) return false;
    char buf[1 << 16];
    for (ssize_t got; (got = ::read(from, buf, sizeof buf)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (std::fwrite(buf, 1, size_t(got), out) != size_t(got)) return false;
    }
    if (std::fflush(out) != 0 || !copy.Close()) return false;
    std::error_code ec;
    fs::permissions(copy.Name(), fs::status(path, ec).permissions(), ec);
    return copy.Replace();
}

} // namespace

bool KeepBackup(const std::string& path, const std::string& backup) {
    struct stat st {};
    if (::lstat(backup.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The second name is one of the file's temporary names, so a kill before
    // the rename leaves a file the next save sweeps away; held locked, no
    // other program's sweep takes it meanwhile.
    ::flock(fd, LOCK_EX | LOCK_NB);
    bool kept = false;
    for (unsigned i = 0;; ++i) {
        const std::string name = path + TempMark + std::to_string(i);
        if (::link(path.c_str(), name.c_str()) == 0) {
            kept = StillAt(fd, name) && std::rename(name.c_str(), backup.c_str()) == 0;
            const int e = errno;
            // A rename between two names of one file (the backup already was
            // this file) leaves both names.
            if (!kept || StillAt(fd, name)) ::unlink(name.c_str());
            errno = e;
            break;
        }
        if (errno == EEXIST) continue;
        // No second names here (EPERM, EMLINK, ENOTSUP ...): a copy.
        kept = CopyAsBackup(fd, path, backup);
        break;
    }
    const int e = errno;
    ::close(fd);
    errno = e;
    return kept;
}

std::string FollowLinks(std::string path) {
    std::error_code ec;
    for (int i = 0; i < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++i) {
        const fs::path t = fs::read_symlink(path, ec);
        if (ec) break;
        path = (t.is_absolute() ? t : fs::path(path).parent_path() / t).string();
    }
    return path;
}

bool IsWriteProtected(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) return false;
    if (!fs::is_regular_file(st)) return true;
    constexpr fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((st.permissions() & writable) == fs::perms::none) return true;
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) return true;
    std::fclose(f);
    return false;
}

TFileBeside::TFileBeside(const std::string& target) : target_(target) {
    RemoveStale(target);
    for (unsigned i = 0;; ++i) {
        const std::string name = target + TempMark + std::to_string(i);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue; // held by a write going on, or no file of ours
            // Only a folder that refuses the user a new file is stepped round:
            // a full disk or a missing folder fails as it is.
            if (errno == EACCES || errno == EPERM) OpenInPlace();
            return;
        }
        // Another program's sweep may have taken the new file for a stale one
        // before it was locked; a file system without locks still writes.
        if (::flock(fd, LOCK_EX) == 0 && !StillAt(fd, name)) {
            ::close(fd);
            continue;
        }
        const int stream = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        file_ = stream < 0 ? nullptr : ::fdopen(stream, "wb");
        if (!file_) {
            const int e = errno;
            if (stream >= 0) ::close(stream);
            ::unlink(name.c_str());
            ::close(fd);
            errno = e;
            return;
        }
        name_ = name;
        lock_ = fd;
        return;
    }
}

void TFileBeside::OpenInPlace() {
    const int refused = errno;
    if (!IsWriteProtected(target_)) {
        // Not blocking, so that a FIFO put there meanwhile cannot hold the open.
        const int fd = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (file_ = ::fdopen(fd, "wb"))) {
            if (::ftruncate(fd, 0) == 0) {
                name_ = target_;
                inPlace_ = true;
                return;
            }
            std::fclose(file_);
            file_ = nullptr;
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    errno = refused;
}

TFileBeside::~TFileBeside() {
    if (file_) std::fclose(file_);
    // Removed before the lock goes, so no sweep sees it unheld.
    if (!name_.empty() && !inPlace_) ::unlink(name_.c_str());
    if (lock_ >= 0) ::close(lock_);
}

bool TFileBeside::Close() {
    if (!file_) return false;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
}

bool TFileBeside::Replace() {
    if (inPlace_) return true;
    if (name_.empty() || std::rename(name_.c_str(), target_.c_str()) != 0) return false;
    name_.clear();
    return true;
}

std::string ReplaceFile(const std::string& path, std::string_view bytes, const std::string& backup) {
    auto failed = [&path](int error) { return "Cannot write " + path + ": " + std::strerror(error); };
    // A read-only file or something else in its place is the user's: kept.
    if (IsWriteProtected(path)) return failed(EACCES);
    TFileBeside temp(path);
    std::FILE* f = temp.File();
    if (!f) return failed(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
    const int writeError = errno;
    if (!temp.Close() || !written) return failed(written ? errno : writeError);
    std::error_code ec;
    if (!temp.InPlace() && fs::exists(fs::path(path), ec)) {
        fs::permissions(fs::path(temp.Name()), fs::status(fs::path(path), ec).permissions(), ec);
        // Without a backup the new file still replaces the old one.
        if (!backup.empty()) KeepBackup(path, backup);
    }
    if (!temp.Replace()) return failed(errno);
    return {};
}

} // namespace krv
