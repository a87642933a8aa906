#pragma once
// The real program worked in as a user works in a sheet: menus by their
// underlined letters, clicks through xdotool, File > Save As, and the saved
// worksheet read back record by record.
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/x_session.h"

namespace krv::test {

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
        QFile out(home + QStringLiteral("/AUTOEXEC.WKS"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f);
    }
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
    // The numbers of the start file once it holds at least that many, or
    // what it holds when the wait gives up.
    std::map<std::pair<int, int>, double> SavedNumbers(size_t want) {
        QElapsedTimer t;
        t.start();
        std::map<std::pair<int, int>, double> cells;
        while (t.elapsed() < 15000) {
            QFile in(home + QStringLiteral("/AUTOEXEC.WKS"));
            if (in.open(QIODevice::ReadOnly))
                cells = Numbers(in.readAll());
            if (cells.size() >= want)
                break;
            QThread::msleep(200);
        }
        return cells;
    }

    // File > Save As into the program directory under a new name (lower
    // case, so that typing it needs no Shift); the file once it is written.
    QByteArray SaveAs(const std::string& stem) {
        Menu("fa");
        WaitForFocus("Save");
        QThread::msleep(300);
        Type(home.toStdString() + "/" + stem);
        Press(XK_Return);
        const QString file = home + QLatin1Char('/') + QString::fromStdString(stem).toUpper() + QStringLiteral(".WKS");
        QElapsedTimer t;
        t.start();
        QByteArray bytes;
        while (t.elapsed() < 10000) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly)) {
                bytes = f.readAll();
                if (Complete(bytes))
                    break;
            }
            QThread::msleep(100);
        }
        return bytes;
    }
    // xdotool on the program's display.
    QByteArray Xdotool(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), disp);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        if (!p.waitForStarted(5000))
            return {};
        p.waitForFinished(5000);
        return p.readAllStandardOutput();
    }
    // The first shown window whose title matches the pattern; empty when none.
    QString WindowId(const QString& titlePattern) {
        return QString::fromLatin1(
            Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titlePattern})
                .split('\n')
                .value(0));
    }
    // A left click at a point of a window.
    void ClickInWindow(const QString& id, int x, int y) {
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(x), QString::number(y),
                 QStringLiteral("click"), QStringLiteral("1")});
        QThread::msleep(300);
    }
    // A left click in the middle of the main window, which the sheet fills.
    void ClickMainWindowMiddle() {
        const QString id = WindowId(QStringLiteral("^KORVEL"));
        ASSERT_FALSE(id.isEmpty()) << "no main window";
        const QString geometry =
            QString::fromLatin1(Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}));
        int w = 0, h = 0;
        for (const QString& line : geometry.split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("WIDTH="))) w = line.mid(6).toInt();
            if (line.startsWith(QStringLiteral("HEIGHT="))) h = line.mid(7).toInt();
        }
        ASSERT_GT(w, 0);
        ClickInWindow(id, w / 2, h / 2);
    }

    // The records of the worksheet stream up to its EOF: (opcode, body).
    static std::vector<std::pair<int, QByteArray>> Records(const QByteArray& bytes) {
        std::vector<std::pair<int, QByteArray>> out;
        for (qsizetype i = 0; i + 4 <= bytes.size();) {
            const int op = U16(bytes, int(i)), len = U16(bytes, int(i) + 2);
            if (i + 4 + len > bytes.size())
                break;
            out.emplace_back(op, bytes.mid(i + 4, len));
            if (op == 0x01)
                break;
            i += 4 + len;
        }
        return out;
    }
    static bool Complete(const QByteArray& bytes) {
        const auto recs = Records(bytes);
        return !recs.empty() && recs.back().first == 0x01;
    }
    static int U16(const QByteArray& b, int at) { return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8); }
    static void Put16(QByteArray& b, int v) {
        b.append(char(v & 0xFF));
        b.append(char((v >> 8) & 0xFF));
    }
    static void Record(QByteArray& out, int op, const QByteArray& data) {
        Put16(out, op);
        Put16(out, int(data.size()));
        out.append(data);
    }
    // The number of every number, integer or formula cell: (column, row) -> value.
    static std::map<std::pair<int, int>, double> Numbers(const QByteArray& bytes) {
        std::map<std::pair<int, int>, double> cells;
        for (const auto& [op, body] : Records(bytes)) {
            if (body.size() < 7)
                continue;
            const std::pair<int, int> at{U16(body, 1), U16(body, 3)};
            if (op == 0x0D) {
                cells[at] = int16_t(U16(body, 5));
            } else if ((op == 0x0E || op == 0x10) && body.size() >= 13) {
                double v;
                std::memcpy(&v, body.constData() + 5, 8);
                cells[at] = v;
            }
        }
        return cells;
    }
    // The cursor and the top row the WINDOW1 record keeps.
    static std::pair<int, int> CursorRowAndTopRow(const QByteArray& bytes) {
        for (const auto& [op, body] : Records(bytes))
            if (op == 0x07 && body.size() >= 16)
                return {U16(body, 2), U16(body, 14)};
        return {-1, -1};
    }

    QByteArray startRecords;
};

} // namespace krv::test
