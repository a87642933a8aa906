#include "engine/files/disk_path.h"

#include <dirent.h>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/values/text_routines.h"

namespace krv {

namespace fs = std::filesystem;

namespace {

// Whether name equals want (upper-cased) ignoring case, by the one upper-casing.
bool SameUpper(std::string_view name, const std::string& want) {
    if (name.size() != want.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (UpperChar(name[i]) != want[i]) return false;
    return true;
}

// The entry of dir whose name equals part ignoring case; the first in name
// order when several do, so the answer does not depend on directory order.
bool FindInDirectory(const fs::path& dir, const std::string& part, std::string& found) {
    const std::string want = Upper(part);
    bool any = false;
    ForEachEntryName(dir.empty() ? std::string(".") : dir.string(), [&](std::string_view name) {
        if (!SameUpper(name, want) || (any && name >= found)) return;
        found.assign(name);
        any = true;
    });
    return any;
}

} // namespace

std::string NativePath(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string DiskPath(const std::string& name) {
    const std::string s = NativePath(name);
    if (s.empty()) return s;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= s.size()) {
        const size_t slash = s.find('/', start);
        const size_t end = slash == std::string::npos ? s.size() : slash;
        parts.push_back(s.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    fs::path path;
    size_t i = 0;
    if (s[0] == '/') {
        path = "/";
        i = 1; // the empty part before the leading "/"
    }
    // Components are looked up while every one so far exists; a name on
    // disk as given needs none, as each component of a path that resolves
    // exists.
    std::error_code ec;
    bool lookUp = !fs::exists(s, ec);
    for (; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty()) continue;
        if (lookUp && part != "." && part != ".." && !fs::exists(path / part, ec)) {
            std::string found;
            if (FindInDirectory(path, part, found)) {
                path /= found;
                continue;
            }
            lookUp = false;
        }
        path /= part;
    }
    return path.string();
}

bool DiskFileExists(const std::string& name) {
    if (name.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(DiskPath(name), ec);
}

bool ForEachEntryName(const std::string& dir, const std::function<void(std::string_view)>& f) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (name != "." && name != "..") f(name);
    }
    ::closedir(d);
    return true;
}

} // namespace krv
