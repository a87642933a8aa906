#pragma once
// Names on disk. A name typed or stored is found the one way everywhere: a
// name that exists exactly as given is that file, found with one look; only
// a name that does not is looked for without regard to case, one component
// at a time, and where several entries of a folder match, none is picked.
// "\" counts as a separator.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

enum class TNameFound {
    Exact,        // exists as given
    IgnoringCase, // exists, each missing component found by case
    Missing,      // nothing of that name: a new file
    Several,      // a component matches more than one entry
};

struct TDiskName {
    TNameFound found = TNameFound::Missing;
    // The file to read or write: absolute, every component found on disk with
    // its case there and the rest as given. Several: the name as given.
    std::string path;
    // Several: the folder and the entries of it that differ only in case.
    std::string folder;
    std::vector<std::string> matches;

    bool Exists() const { return found == TNameFound::Exact || found == TNameFound::IgnoringCase; }
};

// How the last component of a new (missing) name is written.
enum class TNewName { AsGiven, Upper };

TDiskName FindFileName(const std::string& name, TNewName newName = TNewName::AsGiven);
// The message for a name of several matches.
std::string SeveralFilesText(const std::string& name, const TDiskName& found);

// A worksheet's name as the program holds it: ".WKS" added when the file part
// has no extension, then found on disk; a new file's own name in upper case.
// Empty stays empty.
TDiskName FindWorksheetName(const std::string& name);
// The name of FindWorksheetName.
void NormaliseFileName(const std::string& name, std::string& out);

// The path of FindFileName (a name of several matches: as given, so that
// nothing is read from one of them in silence).
std::string DiskPath(const std::string& name);
// The stored name exactly as given, "\" as a separator: what is erased or
// created, so that no other file of a name that differs in case is touched.
std::string NativePath(const std::string& name);
bool DiskFileExists(const std::string& name);
// Calls f with the name of every entry of the folder but "." and "..", in
// the order the system lists them; false when the folder cannot be read.
// Nothing is made per entry: a save scans a full folder more than once.
bool ForEachEntryName(const std::string& dir, const std::function<void(std::string_view)>& f);

} // namespace krv
