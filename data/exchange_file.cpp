#include "data/exchange_file.h"

#include <filesystem>
#include <system_error>

#include "engine/files/disk_path.h"

namespace krv {

namespace fs = std::filesystem;

std::FILE* OpenRegularFile(const std::string& path, uint64_t& size) {
    size = 0;
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(fs::status(path, ec))) return nullptr;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    const uintmax_t n = fs::file_size(path, ec);
    size = ec ? 0 : uint64_t(n);
    return f;
}

namespace {

// The file a symbolic link names: an export replaces that file, never the link.
std::string LinkTarget(std::string path) {
    std::error_code ec;
    for (int i = 0; i < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++i) {
        const fs::path t = fs::read_symlink(path, ec);
        if (ec) break;
        path = (t.is_absolute() ? t : fs::path(path).parent_path() / t).string();
    }
    return path;
}

} // namespace

TReplacingFile::TReplacingFile(const std::string& path) {
    if (path.empty()) return;
    target_ = LinkTarget(DiskPath(path));
    std::error_code ec;
    const fs::file_status st = fs::status(target_, ec);
    // Only a regular file is replaced; a directory or a FIFO stays.
    if (fs::exists(st) && !fs::is_regular_file(st)) return;
    for (int i = 0; i < 100 && !file_; ++i) {
        temp_ = target_ + ".~" + std::to_string(i);
        file_ = std::fopen(temp_.c_str(), "wbx");
        if (!file_ && !fs::exists(temp_, ec)) break; // the folder refuses, not a name clash
    }
    if (!file_) temp_.clear();
}

TReplacingFile::~TReplacingFile() { Discard(); }

void TReplacingFile::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    if (!temp_.empty()) fs::remove(temp_, ec);
    temp_.clear();
}

bool TReplacingFile::Commit() {
    if (!file_) return false;
    const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) {
        Discard();
        return false;
    }
    std::error_code ec;
    if (fs::exists(target_, ec)) fs::permissions(temp_, fs::status(target_, ec).permissions(), ec);
    fs::rename(temp_, target_, ec);
    if (ec) {
        Discard();
        return false;
    }
    temp_.clear();
    return true;
}

} // namespace krv
