#pragma once
// Files that users and macros name are read only when they are regular
// files: opening a FIFO waits for a writer, and a device such as /dev/zero
// never ends; either would stop the one thread the program runs on.
#include <QFile>
#include <string>

namespace krv {

// Opens the file at path (its bytes as the system takes them) for reading
// when it is a regular file. False for a FIFO, a device, a directory and a
// name that cannot be opened; the check is made on the file opened, so
// nothing is swapped in between and nothing waits.
bool OpenRegularFile(const std::string& path, QFile& file);

} // namespace krv
