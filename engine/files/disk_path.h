#pragma once
// Stored file names on disk. A document's identity is its upper-cased name,
// but the disk keeps the case the user gave: each component of a stored name
// is looked up case-insensitively, and "\" counts as a separator.
#include <functional>
#include <string>
#include <string_view>

namespace krv {

// The path that reaches the stored name: every existing component with its
// case on disk (an exact match preferred), the rest as given. A relative name
// starts at the current directory.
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
