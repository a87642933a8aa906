#pragma once
// Files the controls write next to the program: written to a temporary file
// and renamed over the old one, so a failed write leaves the old file whole.
#include <QByteArray>
#include <string>

namespace krv {

// False with a message for the user when the file could not be written.
bool WriteFileWhole(const std::string& path, const QByteArray& bytes, std::string& error);

} // namespace krv
