#include "controls/safe_file.h"

#include <QSaveFile>

#include "platform/text.h"

namespace krv {

bool WriteFileWhole(const std::string& path, const QByteArray& bytes, std::string& error) {
    QSaveFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return true;
    error = "Cannot write " + path + ": " + FromQString(f.errorString());
    return false;
}

} // namespace krv
