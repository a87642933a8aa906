/*
 * Finds files by names written with either slash and in any case on a file system that tells case
 * apart. FindFileName makes the name absolute, tries it as given, and otherwise walks it from the
 * root, matching each absent component against the folder's entries. The result says whether the
 * name was found exactly, found in another case, matched several entries or is missing. The
 * worksheet, path and existence helpers are all built on that search.
 */
#include "engine/files/disk_path.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/values/text_routines.h"

namespace krv {

namespace {

// lstat does not follow a final link, so a dangling link still counts as present and its name as
// taken.
bool Present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Whether name equals want (upper-cased) ignoring case, by the one upper-casing.
bool SameUpper(std::string_view name, const std::string& want) {
    if (name.size() != want.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (UpperChar(name[i]) != want[i]) return false;
    return true;
}

// The entries of dir whose names equal part ignoring case, in name order.
std::vector<std::string> MatchesIn(const std::string& dir, const std::string& part) {
    // A folder that cannot be opened gives no matches, so the caller sees the component as
    // missing. The sort is needed because readdir returns entries in no fixed order.
    const std::string want = Upper(part);
    std::vector<std::string> found;
    ForEachEntryName(dir, [&](std::string_view name) {
        if (SameUpper(name, want)) found.emplace_back(name);
    });
    std::sort(found.begin(), found.end());
    return found;
}

std::string Joined(const std::string& dir, const std::string& part) {
    return dir.empty() || dir.back() == '/' ? dir + part : dir + "/" + part;
}

std::string WorkingFolder() {
    std::string buf(256, '\0');
    // The buffer doubles after each failure, whatever its cause. The size limit ends the loop when
    // the folder cannot be had at all, for example because it was removed.
    while (!::getcwd(buf.data(), buf.size())) {
        if (buf.size() > 65536) return ".";
        buf.resize(buf.size() * 2);
    }
    buf.resize(buf.find('\0'));
    return buf;
}

// The name from the root: "\" a separator, runs of "/" and "." components
// gone; ".." kept as given. A "." at the end leaves the "/" before it, so
// that what precedes it must still be a folder.
std::string Absolute(const std::string& name) {
    std::string s = NativePath(name);
    if (s.empty()) return s;
    if (s[0] != '/') s = WorkingFolder() + "/" + s;
    std::string out;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find('/', start);
        if (end == std::string::npos) end = s.size();
        const std::string_view part(s.data() + start, end - start);
        // The separator is written before each kept part, so \A\.\B//C comes out as /A/B/C.
        if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        start = end + 1;
    }
    const bool folder = s.back() == '/' || (s.size() >= 2 && s.compare(s.size() - 2, 2, "/.") == 0);
    if (out.empty()) return "/";
    if (folder && out.back() != '/') out += '/';
    return out;
}

} // namespace

std::string NativePath(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

TDiskName FindFileName(const std::string& name, TNewName newName) {
    TDiskName d;
    const std::string s = Absolute(name);
    if (s.empty()) return d;
    // An exact name wins at once, even when other entries differ from it only in case.
    if (Present(s)) {
        d.found = TNameFound::Exact;
        d.path = s;
        return d;
    }
    d.found = TNameFound::IgnoringCase;
    std::string path = "/";
    size_t start = 1;
    // With /data/Report.wks on disk, /DATA/REPORT.WKS goes to /data and then to /data/Report.wks.
    // Once a component is missing, the rest is appended as given without looking further, and ".."
    // is never matched against entries.
    while (start < s.size()) {
        size_t end = s.find('/', start);
        if (end == std::string::npos) end = s.size();
        const std::string part = s.substr(start, end - start);
        const std::string given = Joined(path, part);
        if (d.found == TNameFound::IgnoringCase && part != ".." && !Present(given)) {
            const std::vector<std::string> matches = MatchesIn(path, part);
            // No guess is made between several candidates: the name comes back as given, with the
            // folder and the matches for SeveralFilesText.
            if (matches.size() > 1) {
                d.found = TNameFound::Several;
                d.folder = path;
                d.matches = matches;
                d.path = s;
                return d;
            }
            if (matches.size() == 1) {
                path = Joined(path, matches.front());
            } else {
                d.found = TNameFound::Missing;
                path = given;
            }
        } else {
            path = given;
        }
        start = end + 1;
    }
    // The walk drops a final "/", so it is put back before the check below, which relies on it to
    // demand a folder.
    if (s.back() == '/' && path.back() != '/') path += '/';
    // Each component was found, but a ".." or a final "/" after one that is
    // no folder (a file, a dangling link) leads nowhere.
    if (d.found == TNameFound::IgnoringCase && !Present(path)) d.found = TNameFound::Missing;
    // Only the last component of a new name is upper-cased, so a missing /data/new.wks becomes
    // /data/NEW.WKS.
    if (d.found == TNameFound::Missing && newName == TNewName::Upper && path.back() != '/') {
        const size_t own = path.find_last_of('/') + 1;
        path.replace(own, std::string::npos, Upper(path.substr(own)));
    }
    d.path = path;
    return d;
}

// For a.txt in /d this ends in "(A.txt, a.TXT)", in the sorted order of the matches.
std::string SeveralFilesText(const std::string& name, const TDiskName& found) {
    std::string text = name + ": several files in " + found.folder + " differ from it only in case (";
    for (size_t i = 0; i < found.matches.size(); ++i) text += (i ? ", " : "") + found.matches[i];
    return text + ")";
}

TDiskName FindWorksheetName(const std::string& name) {
    if (name.empty()) return {};
    std::string s = name;
    // The dot is looked for only after the last separator, so /my.dir/book still gets .WKS. A name
    // that ends in a separator gets nothing added.
    const size_t sep = s.find_last_of("\\/");
    const size_t fileStart = sep == std::string::npos ? 0 : sep + 1;
    if (fileStart < s.size() && s.find('.', fileStart) == std::string::npos) s += ".WKS";
    return FindFileName(s, TNewName::Upper);
}

void NormaliseFileName(const std::string& name, std::string& out) { out = FindWorksheetName(name).path; }

// The path comes back even when nothing or more than one entry was found, so a result here does
// not prove that the file exists.
std::string DiskPath(const std::string& name) { return FindFileName(name).path; }

bool DiskFileExists(const std::string& name) {
    if (name.empty()) return false;
    struct stat st {};
    // stat follows links, so a link to a regular file counts, while a folder or a dangling link
    // does not.
    return ::stat(DiskPath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// False means the folder could not be opened; an empty one gives true. The view points into
// readdir's entry and holds only during the call, so f must copy a name it wants to keep.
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
