#pragma once
// Worksheet files built and read byte by byte by the end-to-end tests, so
// that what they check does not come from the program's own reader.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace krv::test {

using Bytes = QByteArray;

inline void Put16(Bytes& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
inline void Record(Bytes& out, int op, const Bytes& data) {
    Put16(out, op);
    Put16(out, int(data.size()));
    out.append(data);
}
// A LABEL record; the text begins with its prefix.
inline Bytes Label(int col, int row, const std::string& text) {
    Bytes d;
    d.append(char(0x7F));
    Put16(d, col);
    Put16(d, row);
    d.append(text.c_str(), int(text.size()) + 1);
    return d;
}
inline Bytes Name(const std::string& name, int col1, int row1, int col2, int row2) {
    Bytes d(16, '\0');
    std::memcpy(d.data(), name.data(), name.size());
    for (int v : {col1, row1, col2, row2}) Put16(d, v);
    return d;
}

// The numbers of the cells of a worksheet file, by (column, row):
// integers, reals and formula values.
inline std::map<std::pair<int, int>, double> Numbers(const Bytes& file) {
    std::map<std::pair<int, int>, double> cells;
    auto u16 = [&](int at) { return int(uint8_t(file[at])) | int(uint8_t(file[at + 1])) << 8; };
    int pos = 0;
    while (pos + 4 <= file.size()) {
        const int op = u16(pos) & 0xFF, len = u16(pos + 2);
        const int data = pos + 4;
        if (data + len > file.size() || (op == 1 && len == 0)) break;
        if ((op == 0x0D || op == 0x0E || op == 0x10) && len >= 7) {
            const std::pair<int, int> at{u16(data + 1), u16(data + 3)};
            if (op == 0x0D) {
                cells[at] = int16_t(u16(data + 5));
            } else {
                double x;
                std::memcpy(&x, file.constData() + data + 5, 8);
                cells[at] = x;
            }
        }
        pos = data + len;
    }
    return cells;
}

// Waits until the file holds at least the number of numbers, or gives up
// after a while; what it holds then.
inline std::map<std::pair<int, int>, double> WaitForNumbers(const QString& path, size_t want) {
    QElapsedTimer t;
    t.start();
    std::map<std::pair<int, int>, double> cells;
    while (t.elapsed() < 15000) {
        QFile in(path);
        if (in.open(QIODevice::ReadOnly)) cells = Numbers(in.readAll());
        if (cells.size() >= want) break;
        QThread::msleep(200);
    }
    return cells;
}

} // namespace krv::test
