#include "engine/files/file_beside.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "engine/files/disk_path.h"
#include "engine/store/records.h"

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

bool IsTempName(std::string_view name, const std::string& target) {
    const size_t digits = target.size() + 2;
    return name.size() > digits && name.compare(0, target.size(), target) == 0 &&
           name.compare(target.size(), 2, TempMark) == 0 &&
           std::all_of(name.begin() + ptrdiff_t(digits), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Removes a temporary file that no write holds locked.
void RemoveIfLeft(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillAt(fd, path))
        ::unlink(path.c_str());
    ::close(fd);
}

// Removes the temporary files killed writes left. A write takes the first
// free name, so they are looked for by name up to the first free one, which
// needs no listing of the folder (it may hold thousands of files, or refuse
// to be read): one look when none was left. Where one was, the folder is read
// as well for those beyond a gap that a write finishing among them leaves.
void RemoveStale(const fs::path& target) {
    bool found = false;
    for (unsigned i = 0;; ++i) {
        const std::string path = target.string() + TempMark + std::to_string(i);
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0) break;
        found = true;
        RemoveIfLeft(path);
    }
    if (!found) return;
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    ForEachEntryName(dir.string(), [&](std::string_view entry) {
        if (IsTempName(entry, name)) RemoveIfLeft((dir / entry).string());
    });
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

// The in-place stream's write: the bytes join the contents gathered.
ssize_t GatherWrite(void* contents, const char* bytes, size_t count) {
    try {
        static_cast<std::string*>(contents)->append(bytes, count);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return -1;
    }
    return ssize_t(count);
}

} // namespace

TPositionedWrite InPlaceWrite = ::pwrite;

std::string WriteFailedText(const std::string& path, int error, bool incomplete) {
    struct stat st {};
    const bool there = ::stat(path.c_str(), &st) == 0;
    std::string why;
    if (there && S_ISDIR(st.st_mode))
        why = "is a folder";
    else if (there && !S_ISREG(st.st_mode))
        why = "is not a regular file";
    else
        why = std::string(std::strerror(error ? error : EIO)) +
              (incomplete ? "; the file on disk is now incomplete"
               : there    ? "; the old file was kept"
                          : "; nothing was written");
    const std::string head = "Cannot write ";
    // A name too long for the box loses its middle, never the reason.
    const size_t room = size_t(MaxTextLen) - head.size() - 2 - why.size();
    std::string shown = path;
    if (shown.size() > room) {
        const size_t front = room / 3;
        shown = path.substr(0, front) + "..." + path.substr(path.size() - (room - front - 3));
    }
    return head + shown + ": " + why;
}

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
    RemoveStale(fs::path(target));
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
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            // The stream only gathers: nothing reaches the target before Close.
            const cookie_io_functions_t gather{nullptr, GatherWrite, nullptr, nullptr};
            file_ = ::fopencookie(&contents_, "wb", gather);
            if (file_) {
                targetFd_ = fd;
                name_ = target_;
                inPlace_ = true;
                return;
            }
        }
        if (fd >= 0) ::close(fd);
    }
    errno = refused;
}

TFileBeside::~TFileBeside() {
    if (file_) std::fclose(file_);
    if (targetFd_ >= 0) ::close(targetFd_);
    // Removed before the lock goes, so no sweep sees it unheld.
    if (!name_.empty() && !inPlace_) ::unlink(name_.c_str());
    if (lock_ >= 0) ::close(lock_);
}

bool TFileBeside::Close() {
    if (!file_) return false;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!inPlace_) return closed;
    const bool written = closed && WriteInPlace();
    const int e = errno;
    ::close(targetFd_);
    targetFd_ = -1;
    errno = e;
    return written;
}

bool TFileBeside::WriteInPlace() {
    const off_t size = off_t(contents_.size());
    // The room first: a disk that cannot hold the new contents refuses here,
    // the old ones untouched.
    if (size > 0)
        if (const int e = ::posix_fallocate(targetFd_, 0, size); e != 0) {
            errno = e;
            return false;
        }
    incomplete_ = true;
    for (size_t done = 0; done < contents_.size();) {
        const ssize_t n = InPlaceWrite(targetFd_, contents_.data() + done, contents_.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    if (::ftruncate(targetFd_, size) != 0) return false;
    incomplete_ = false;
    return true;
}

bool TFileBeside::Replace() {
    if (inPlace_) return true;
    if (name_.empty() || std::rename(name_.c_str(), target_.c_str()) != 0) return false;
    name_.clear();
    return true;
}

std::string ReplaceFile(const std::string& name, std::string_view bytes, const std::string& backup) {
    const TDiskName disk = FindFileName(name);
    if (disk.found == TNameFound::Several) return SeveralFilesText(name, disk);
    const std::string path = FollowLinks(disk.path);
    // A read-only file or something else in its place is the user's: kept.
    if (IsWriteProtected(path)) return WriteFailedText(disk.path, EACCES);
    TFileBeside temp(path);
    auto failed = [&](int error) { return WriteFailedText(disk.path, error, temp.LeftIncomplete()); };
    std::FILE* f = temp.File();
    if (!f) return failed(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
    if (!written) return failed(errno);
    if (!temp.Close()) return failed(errno);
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
