#pragma once
// The real program worked in as a user works in a sheet: menus by their
// underlined letters, clicks through xdotool, File > Save As, and the saved
// worksheet read back record by record.
#include <QProcess>
#include <QStringList>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/x_session.h"

namespace krv::test {

constexpr unsigned long XK_Alt_L = 0xffe9, XK_Escape = 0xff1b, XK_End = 0xff57, XK_Home = 0xff50,
                        XK_Next = 0xff56, XK_Delete = 0xffff, XK_F3 = 0xffc0, XK_F5 = 0xffc2, XK_F11 = 0xffc8;

class SheetSession : public XSession {
protected:
    // The key pressed while the modifier is held.
    void WithKey(unsigned long modifier, unsigned long sym) {
        const unsigned char mod = x.KeysymToKeycode(display, modifier);
        x.FakeKeyEvent(display, mod, 1, 0);
        x.Sync(display, 0);
        QThread::msleep(60);
        Press(sym);
        x.FakeKeyEvent(display, mod, 0, 0);
        x.Sync(display, 0);
        QThread::msleep(200);
    }
    // Alt with a menu's letter, then its items' letters.
    void Menu(const std::string& letters) {
        WithKey(XK_Alt_L, static_cast<unsigned char>(letters[0]));
        for (size_t i = 1; i < letters.size(); ++i) {
            QThread::msleep(250);
            Press(static_cast<unsigned char>(letters[i]));
        }
        QThread::msleep(300);
    }
    // The title of the window with the keyboard once it holds part, or
    // whatever it is when the wait gives up.
    std::string WaitForFocus(const std::string& part) {
        QElapsedTimer t;
        t.start();
        std::string name = FocusedWindowName();
        while (name.find(part) == std::string::npos && t.elapsed() < 5000) {
            QThread::msleep(100);
            name = FocusedWindowName();
        }
        return name;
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
    // A left click in the middle of the main window, which the sheet fills.
    void ClickMainWindowMiddle() {
        const QByteArray id = Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--name"), QStringLiteral("^KORVEL")})
                                  .split('\n')
                                  .value(0);
        ASSERT_FALSE(id.isEmpty()) << "no main window";
        const QString geometry = QString::fromLatin1(
            Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromLatin1(id)}));
        int w = 0, h = 0;
        for (const QString& line : geometry.split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("WIDTH="))) w = line.mid(6).toInt();
            if (line.startsWith(QStringLiteral("HEIGHT="))) h = line.mid(7).toInt();
        }
        ASSERT_GT(w, 0);
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromLatin1(id),
                 QString::number(w / 2), QString::number(h / 2), QStringLiteral("click"), QStringLiteral("1")});
        QThread::msleep(300);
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
};

} // namespace krv::test
