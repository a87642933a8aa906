#pragma once
// A worksheet file holding macros: their lines as labels down column H from
// H1 (an empty line leaves its cell empty, ending the macro above), range
// names on rows of column H that run them (AUTOEXEC on open, "\A" by
// Ctrl+A), and the numbers 1, 2, ... down column A for numberRows rows.
#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace krv::test {

using MacroNames = std::vector<std::pair<std::string, int>>;

inline QByteArray MacroWorksheet(const std::vector<std::string>& lines, const MacroNames& names,
                                 int numberRows = 0) {
    auto put16 = [](QByteArray& b, int v) {
        b.append(char(v & 0xFF));
        b.append(char((v >> 8) & 0xFF));
    };
    auto record = [&](QByteArray& out, int op, const QByteArray& data) {
        put16(out, op);
        put16(out, int(data.size()));
        out.append(data);
    };
    QByteArray f;
    record(f, 0x00, QByteArray("\x04\x04", 2));
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        const std::string text = "'" + lines[i];
        QByteArray label;
        label.append(char(0x7F));
        put16(label, 7);
        put16(label, int(i));
        label.append(text.c_str(), int(text.size()) + 1);
        record(f, 0x0F, label);
    }
    for (int row = 0; row < numberRows; ++row) {
        QByteArray number;
        number.append(char(0x7F));
        for (int v : {0, row, row + 1}) put16(number, v);
        record(f, 0x0D, number);
    }
    for (const auto& [name, row] : names) {
        QByteArray range(16, '\0');
        std::memcpy(range.data(), name.data(), std::min<size_t>(name.size(), 15));
        for (int v : {7, row, 7, row}) put16(range, v);
        record(f, 0x0B, range);
    }
    record(f, 0x01, QByteArray());
    return f;
}

} // namespace krv::test
