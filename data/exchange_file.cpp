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

std::string LinkTarget(std::string path) {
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
    // Mode bits first: a privileged user may open anything for writing.
    constexpr fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((st.permissions() & writable) == fs::perms::none) return true;
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) return true;
    std::fclose(f);
    return false;
}

std::FILE* CreateBeside(const std::string& path, std::string& temp) {
    for (int i = 0; i < 100; ++i) {
        temp = path + ".~" + std::to_string(i);
        if (std::FILE* f = std::fopen(temp.c_str(), "wbx")) return f;
        std::error_code ec;
        if (!fs::exists(temp, ec)) break; // not a name clash: the folder refuses
    }
    temp.clear();
    return nullptr;
}

TReplacingFile::TReplacingFile(const std::string& path) {
    if (path.empty()) return;
    target_ = LinkTarget(DiskPath(path));
    if (!IsWriteProtected(target_)) file_ = CreateBeside(target_, temp_);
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
