#pragma once
// A worksheet file holding a macro: its lines as labels down column H from
// H1, and a range name on H1 that runs it (AUTOEXEC on open, "\A" by Ctrl+A).
#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace krv::test {

inline QByteArray MacroWorksheet(const std::vector<std::string>& lines, const std::string& name) {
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
        const std::string text = "'" + lines[i];
        QByteArray label;
        label.append(char(0x7F));
        put16(label, 7);
        put16(label, int(i));
        label.append(text.c_str(), int(text.size()) + 1);
        record(f, 0x0F, label);
    }
    QByteArray range(16, '\0');
    std::memcpy(range.data(), name.data(), std::min<size_t>(name.size(), 15));
    for (int v : {7, 0, 7, 0}) put16(range, v);
    record(f, 0x0B, range);
    record(f, 0x01, QByteArray());
    return f;
}

} // namespace krv::test
