#pragma once
// Files the controls write next to the program, replaced whole through the
// engine's file beside the target (ReplaceFile): the temporary file of a
// killed write is one the next write finds and removes.
#include <QByteArray>
#include <string>

namespace krv {

// False with a message for the user when the file could not be written. A
// symbolic link is followed to the file it names; a FIFO, a device or a
// read-only file at the name is kept.
bool WriteFileWhole(const std::string& path, const QByteArray& bytes, std::string& error);

} // namespace krv
