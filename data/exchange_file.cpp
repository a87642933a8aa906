#include "data/exchange_file.h"

#include <filesystem>
#include <system_error>

#include "engine/files/disk_path.h"
#include "engine/files/file_beside.h"
#include "engine/host/error_box.h"

namespace krv {

namespace fs = std::filesystem;

std::string CountOf(int64_t n, const std::string& noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

void ShowLeftOut(const std::string& stop, int cutLines) {
    const std::string cut = CountOf(cutLines, "line") + " cut";
    if (!stop.empty())
        ShowError(cutLines ? stop + ", " + cut + " at column IV" : stop);
    else if (cutLines)
        ShowError("Fields past column IV left out: " + cut);
}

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

TReplacingFile::TReplacingFile(const std::string& path) {
    if (path.empty()) return;
    // The file written is the one named, not one whose name differs in case.
    target_ = FollowLinks(NativePath(path));
    // A directory, a FIFO or a file the user may not write stays as it is.
    if (IsWriteProtected(target_)) return;
    temp_ = std::make_unique<TFileBeside>(target_);
}

TReplacingFile::~TReplacingFile() = default;

bool TReplacingFile::Commit() {
    std::FILE* f = File();
    if (!f) return false;
    const bool written = std::fflush(f) == 0 && !std::ferror(f);
    bool replaced = false;
    const bool inPlace = temp_->InPlace();
    if (temp_->Close() && written) {
        std::error_code ec;
        if (!inPlace && fs::exists(target_, ec)) fs::permissions(temp_->Name(), fs::status(target_, ec).permissions(), ec);
        replaced = temp_->Replace();
    }
    // A failed write leaves nothing beside the target, even while its message shows.
    temp_.reset();
    if (replaced && inPlace) ShowNotice(SavedInPlaceNote);
    return replaced;
}

} // namespace krv
