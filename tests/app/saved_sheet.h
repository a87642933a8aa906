#pragma once
// A worksheet file the program wrote, read record by record: the numbers
// and labels of its cells.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace krv::test {

class SavedSheet {
public:
    // False when the file cannot be read or its cells do not end (a file
    // still being written).
    bool Read(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray b = f.readAll();
        auto u16 = [&](qsizetype at) { return int(uint8_t(b[at])) | int(uint8_t(b[at + 1])) << 8; };
        for (qsizetype pos = 0; pos + 4 <= b.size();) {
            const int op = u16(pos), len = u16(pos + 2);
            const qsizetype data = pos + 4;
            if (op == 0x01)
                return true;
            if (data + len > b.size())
                break;
            if (len >= 7) {
                const std::pair<int, int> at{u16(data + 1), u16(data + 3)};
                if (op == 0x0D) {
                    numbers_[at] = int16_t(u16(data + 5));
                } else if ((op == 0x0E || op == 0x10) && len >= 13) {
                    double v;
                    std::memcpy(&v, b.constData() + data + 5, 8);
                    numbers_[at] = v;
                } else if (op == 0x0F) {
                    labels_[at] = std::string(b.constData() + data + 5, size_t(std::max(0, len - 6)));
                }
            }
            pos = data + len;
        }
        return false;
    }
    // NaN when the cell holds no number.
    double Number(int col, int row) const {
        const auto it = numbers_.find({col, row});
        return it == numbers_.end() ? std::nan("") : it->second;
    }
    // The label with its prefix; empty when the cell holds none.
    std::string Label(int col, int row) const {
        const auto it = labels_.find({col, row});
        return it == labels_.end() ? std::string() : it->second;
    }

private:
    std::map<std::pair<int, int>, double> numbers_;
    std::map<std::pair<int, int>, std::string> labels_;
};

} // namespace krv::test
