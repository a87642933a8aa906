#include "controls/safe_file.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#include "platform/text.h"

namespace krv {

bool WriteFileWhole(const std::string& path, const QByteArray& bytes, std::string& error) {
    const QString name = QString::fromStdString(path);
    // A FIFO, a device or a read-only file at the name is the user's: it is
    // kept, as the settings file keeps it, never replaced by a new file.
    const QFileInfo at(name);
    constexpr QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (at.exists() && (!at.isFile() || !(at.permissions() & writable))) {
        error = "Cannot write " + path + ": " + std::strerror(EACCES);
        return false;
    }
    QSaveFile f(name);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return true;
    error = "Cannot write " + path + ": " + FromQString(f.errorString());
    return false;
}

} // namespace krv
