#pragma once
// The real program worked in as a user works in a sheet: the start file
// written record by record before it starts, File > Save As through its
// dialog, and the saved worksheet read back byte by byte, so that what the
// tests check does not come from the program's own reader.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/x_session.h"

namespace krv::test {

inline int U16(const QByteArray& b, qsizetype at) { return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8); }
inline void Put16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
inline void Record(QByteArray& out, int op, const QByteArray& data) {
    Put16(out, op);
    Put16(out, int(data.size()));
    out.append(data);
}

// The records of a worksheet stream up to its EOF: (opcode, body).
inline std::vector<std::pair<int, QByteArray>> Records(const QByteArray& bytes) {
    std::vector<std::pair<int, QByteArray>> out;
    for (qsizetype i = 0; i + 4 <= bytes.size();) {
        const int op = U16(bytes, i), len = U16(bytes, i + 2);
        if (i + 4 + len > bytes.size())
            break;
        out.emplace_back(op, bytes.mid(i + 4, len));
        if (op == 0x01)
            break;
        i += 4 + len;
    }
    return out;
}
// Whether the stream ends with its EOF record: a file written whole.
inline bool Complete(const QByteArray& bytes) {
    const auto recs = Records(bytes);
    return !recs.empty() && recs.back().first == 0x01;
}
// The cell (column, row) a cell record's body names.
inline std::pair<int, int> CellOf(const QByteArray& body) { return {U16(body, 1), U16(body, 3)}; }
// The number of every number, integer or formula cell: (column, row) -> value.
inline std::map<std::pair<int, int>, double> Numbers(const QByteArray& bytes) {
    std::map<std::pair<int, int>, double> cells;
    for (const auto& [op, body] : Records(bytes)) {
        if (op == 0x0D && body.size() >= 7) {
            cells[CellOf(body)] = int16_t(U16(body, 5));
        } else if ((op == 0x0E || op == 0x10) && body.size() >= 13) {
            double v;
            std::memcpy(&v, body.constData() + 5, 8);
            cells[CellOf(body)] = v;
        }
    }
    return cells;
}
// The cursor and the top row the WINDOW1 record keeps.
inline std::pair<int, int> CursorRowAndTopRow(const QByteArray& bytes) {
    for (const auto& [op, body] : Records(bytes))
        if (op == 0x07 && body.size() >= 16)
            return {U16(body, 2), U16(body, 14)};
    return {-1, -1};
}

// A worksheet file the program wrote: the numbers and labels of its cells.
class SavedSheet {
public:
    // False when the file cannot be read or does not end (a file still
    // being written).
    bool Read(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = f.readAll();
        if (!Complete(bytes))
            return false;
        numbers_ = Numbers(bytes);
        for (const auto& [op, body] : Records(bytes))
            if (op == 0x0F && body.size() >= 6)
                labels_[CellOf(body)] = std::string(body.constData() + 5, size_t(body.size() - 6));
        return true;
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

class SheetSession : public XSession {
protected:
    // The start file: AUTOEXEC.WKS in the program directory, holding the
    // records a test adds before the program starts (none: no start file).
    void PrepareHome() override {
        if (startRecords.isEmpty())
            return;
        QByteArray f;
        Record(f, 0x00, QByteArray("\x04\x04", 2));
        f.append(startRecords);
        Record(f, 0x01, QByteArray());
        QFile out(StartFile());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f);
    }
    QString StartFile() const { return home + QStringLiteral("/AUTOEXEC.WKS"); }
    // A label cell of the start file; the text begins with its prefix.
    void Label(int col, int row, const std::string& text) {
        QByteArray d(1, char(0x7F));
        Put16(d, col);
        Put16(d, row);
        d.append(text.c_str(), qsizetype(text.size()) + 1);
        Record(startRecords, 0x0F, d);
    }
    void Integer(int col, int row, int value) {
        QByteArray d(1, char(0x7F));
        Put16(d, col);
        Put16(d, row);
        Put16(d, value);
        Record(startRecords, 0x0D, d);
    }
    void Name(const std::string& name, int col1, int row1, int col2, int row2) {
        QByteArray d(16, '\0');
        std::memcpy(d.data(), name.data(), std::min<size_t>(name.size(), 15));
        for (int v : {col1, row1, col2, row2})
            Put16(d, v);
        Record(startRecords, 0x0B, d);
    }

    // The file once it is written whole; what it holds at the deadline.
    static QByteArray WrittenFile(const QString& path) {
        QByteArray bytes;
        WaitUntil([&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) && Complete(bytes = f.readAll());
        });
        return bytes;
    }
    // The numbers of the start file once it is written whole with at least
    // that many, or what it holds when the wait gives up.
    std::map<std::pair<int, int>, double> SavedNumbers(size_t want) {
        std::map<std::pair<int, int>, double> cells;
        WaitUntil([&] {
            QFile in(StartFile());
            if (!in.open(QIODevice::ReadOnly))
                return false;
            const QByteArray bytes = in.readAll();
            cells = Numbers(bytes);
            return Complete(bytes) && cells.size() >= want;
        });
        return cells;
    }

    // File > Save As into the program directory under a new name (lower
    // case, so that typing it needs no Shift); the file once it is written.
    QByteArray SaveAs(const std::string& stem) {
        Menu("fa");
        return AnswerSaveAs(stem);
    }
    // The Save As dialog answered with a name in the program directory; the
    // cells of the file written.
    void SaveUnder(const std::string& name, SavedSheet& saved) {
        AnswerSaveAs(name);
        EXPECT_TRUE(saved.Read(SavedPath(name))) << "nothing saved";
    }

    // A left click in the middle of the main window, which the sheet fills.
    void ClickMainWindowMiddle() { ClickMainWindowAt(1, 2, 1, 2); }
    // A left click at (xNum/xDen, yNum/yDen) of the main window's size.
    void ClickMainWindowAt(int xNum, int xDen, int yNum, int yDen) {
        const QString id = QString::number(frame);
        const auto [w, h] = WindowSize(id);
        ASSERT_GT(w, 0);
        ClickInWindow(id, w * xNum / xDen, h * yNum / yDen);
    }
    // The x of the bar's control at height y of the main window whose hint
    // the main window's caption shows while the pointer rests on it; -1 when
    // none along the bar has it.
    int BarControlX(int y, const std::string& hint) {
        const int width = WindowSize(QString::number(frame)).first;
        for (int px = 6; px < width; px += 12) {
            int sx = 0, sy = 0;
            XApi::Window child = 0;
            x.TranslateCoordinates(display, frame, x.DefaultRootWindow(display), px, y, &sx, &sy, &child);
            x.FakeMotionEvent(display, -1, sx, sy, 0);
            x.Sync(display, 0);
            // Once the program has taken the move in, the caption shows the hint.
            if (Settle() && WindowName(frame) == hint)
                return px;
        }
        return -1;
    }
    // A click on the quick-button bar's button with that hint; whether one has it.
    bool ClickQuickButton(const std::string& hint) {
        const int px = BarControlX(QuickBarY, hint);
        if (px < 0)
            return false;
        ClickInWindow(QString::number(frame), px, QuickBarY);
        return true;
    }
    static constexpr int QuickBarY = 34;

    // The graph window has the keys (the main window's caption may show a
    // hint naming a graph too).
    bool WaitForGraphWindow() {
        return WaitUntil([&] { return FocusedWindowName() == "Graph"; }) && Settle();
    }

    // A window's width and height; 0 and 0 when it is not known.
    std::pair<int, int> WindowSize(const QString& id) {
        const QString geometry =
            QString::fromLatin1(Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}));
        int w = 0, h = 0;
        for (const QString& line : geometry.split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("WIDTH="))) w = line.mid(6).toInt();
            if (line.startsWith(QStringLiteral("HEIGHT="))) h = line.mid(7).toInt();
        }
        return {w, h};
    }

    // The Save As dialog, once it has the keys, answered with a name in the
    // program directory; the file once it is written whole.
    QByteArray AnswerSaveAs(const std::string& stem) {
        EXPECT_TRUE(WaitForFocus("SAVE AS")) << FocusedWindowName();
        Type(home.toStdString() + "/" + stem);
        Press(XK_Return);
        const QByteArray bytes = WrittenFile(SavedPath(stem));
        EXPECT_TRUE(Complete(bytes)) << "nothing saved as " << stem;
        return bytes;
    }

    QByteArray startRecords;

private:
    QString SavedPath(const std::string& stem) const {
        return home + QLatin1Char('/') + QString::fromStdString(stem).toUpper() + QStringLiteral(".WKS");
    }
};

} // namespace krv::test
