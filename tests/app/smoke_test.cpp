// The real program on a virtual X display: start korvel, type a formula
// into a cell, save the worksheet through the menu and the save dialog, exit,
// and check the bytes of the file written.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

// The few Xlib and XTest calls the test needs, loaded at run time so that
// the tests build without the X development files.
struct XApi {
    using Display = void;
    using Window = unsigned long;
    Display* (*OpenDisplay)(const char*) = nullptr;
    int (*CloseDisplay)(Display*) = nullptr;
    Window (*DefaultRootWindow)(Display*) = nullptr;
    int (*QueryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    int (*FetchName)(Display*, Window, char**) = nullptr;
    int (*Free)(void*) = nullptr;
    unsigned char (*KeysymToKeycode)(Display*, unsigned long) = nullptr;
    unsigned long (*KeycodeToKeysym)(Display*, unsigned char, int) = nullptr;
    int (*Flush)(Display*) = nullptr;
    int (*Sync)(Display*, int) = nullptr;
    int (*FakeKeyEvent)(Display*, unsigned, int, unsigned long) = nullptr;
    void* x11 = nullptr;
    void* xtst = nullptr;

    bool Load() {
        x11 = dlopen("libX11.so.6", RTLD_NOW);
        xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst)
            return false;
        auto get = [](void* lib, const char* name, auto& fn) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        return get(x11, "XOpenDisplay", OpenDisplay) && get(x11, "XCloseDisplay", CloseDisplay) &&
               get(x11, "XDefaultRootWindow", DefaultRootWindow) && get(x11, "XQueryTree", QueryTree) &&
               get(x11, "XFetchName", FetchName) && get(x11, "XFree", Free) &&
               get(x11, "XKeysymToKeycode", KeysymToKeycode) && get(x11, "XKeycodeToKeysym", KeycodeToKeysym) &&
               get(x11, "XFlush", Flush) && get(x11, "XSync", Sync) && get(xtst, "XTestFakeKeyEvent", FakeKeyEvent);
    }
};

constexpr unsigned long XK_Return = 0xff0d, XK_Shift_L = 0xffe1, XK_KP_Add = 0xffab, XK_KP_Multiply = 0xffaa;

class Smoke : public ::testing::Test {
protected:
    void TearDown() override {
        if (display)
            x.CloseDisplay(display);
        for (QProcess* p : {&korvel, &xvfb})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
        if (!home.isEmpty())
            QDir(home).removeRecursively();
    }

    // A display number nobody uses: no socket and no lock file.
    static int FreeDisplay() {
        for (int n = 90 + int(getpid() % 50); n < 400; ++n)
            if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
                !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                return n;
        return -1;
    }

    bool HasWindowNamed(XApi::Window w, const char* name, int depth) {
        char* n = nullptr;
        if (x.FetchName(display, w, &n) && n) {
            const bool match = std::strstr(n, name) != nullptr;
            x.Free(n);
            if (match)
                return true;
        }
        if (depth == 0)
            return false;
        XApi::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!x.QueryTree(display, w, &root, &parent, &children, &count))
            return false;
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i)
            found = HasWindowNamed(children[i], name, depth - 1);
        if (children)
            x.Free(children);
        return found;
    }

    void Press(unsigned long sym) {
        const unsigned char code = x.KeysymToKeycode(display, sym);
        ASSERT_NE(code, 0) << sym;
        const bool shift = x.KeycodeToKeysym(display, code, 0) != sym;
        const unsigned char shiftCode = x.KeysymToKeycode(display, XK_Shift_L);
        if (shift)
            x.FakeKeyEvent(display, shiftCode, 1, 0);
        x.FakeKeyEvent(display, code, 1, 0);
        x.FakeKeyEvent(display, code, 0, 0);
        if (shift)
            x.FakeKeyEvent(display, shiftCode, 0, 0);
        x.Sync(display, 0);
        QThread::msleep(60);
    }
    void Type(const std::string& text) {
        for (char c : text)
            Press(static_cast<unsigned char>(c));
    }

    // Xvfb on a free display and korvel on it with a fresh program directory,
    // up to its main window. Skips when the machine cannot do it.
    void Launch() {
#ifndef KRV_KORVEL_EXE
        GTEST_SKIP() << "the program's path is not known to this build";
#else
        const QString xvfbExe = QStringLiteral("/usr/bin/Xvfb");
        if (!QFile::exists(xvfbExe) || !x.Load())
            GTEST_SKIP() << "no Xvfb or no X client libraries";
        const int n = FreeDisplay();
        ASSERT_GT(n, 0);
        disp = QStringLiteral(":%1").arg(n);
        xvfb.start(xvfbExe, {disp, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_TRUE(xvfb.waitForStarted(5000));
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && t.elapsed() < 10000)
            QThread::msleep(50);
        display = x.OpenDisplay(disp.toLatin1().constData());
        ASSERT_NE(display, nullptr);

        // Lower case and digits only, so that typing the path needs no Shift.
        home = QDir::tempPath() + QStringLiteral("/krvsmoke%1").arg(getpid());
        QDir(home).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home));
        {
            QFile ini(home + QStringLiteral("/KRV.INI"));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), disp);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("KRV_HOME"), home);
        env.insert(QStringLiteral("KRV_TEST_SPLASH_MS"), QStringLiteral("0"));
        korvel.setProcessEnvironment(env);
        korvel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        korvel.start(QStringLiteral(KRV_KORVEL_EXE), {});
        ASSERT_TRUE(korvel.waitForStarted(5000));

        t.restart();
        while (!HasWindowNamed(x.DefaultRootWindow(display), "KORVEL", 3) && t.elapsed() < 20000)
            QThread::msleep(100);
        ASSERT_TRUE(HasWindowNamed(x.DefaultRootWindow(display), "KORVEL", 3));
        QThread::msleep(1500);
#endif
    }

    // "/", F, A: Save As under name in the program directory; then "/", F, X:
    // Exit, which asks nothing for a saved sheet. The file written, or empty.
    QByteArray SaveAsAndExit(const char* name) {
        Type("/");
        QThread::msleep(300);
        Type("f");
        QThread::msleep(300);
        Type("a");
        QThread::msleep(1500);
        Type(home.toStdString() + "/" + name);
        Press(XK_Return);
        const QString file = home + QStringLiteral("/") + QString::fromLatin1(name).toUpper() + QStringLiteral(".WKS");
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(file) && t.elapsed() < 10000)
            QThread::msleep(100);
        QThread::msleep(300);
        Type("/");
        QThread::msleep(300);
        Type("f");
        QThread::msleep(300);
        Type("x");
        EXPECT_TRUE(korvel.waitForFinished(10000));
        EXPECT_EQ(korvel.exitCode(), 0);
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The body of the formula record of A1 in a worksheet file; empty when none.
    static QByteArray FormulaOfA1(const QByteArray& bytes) {
        for (qsizetype i = 0; i + 4 <= bytes.size();) {
            const int op = uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8);
            const int len = uint8_t(bytes[i + 2]) | (uint8_t(bytes[i + 3]) << 8);
            const QByteArray body = bytes.mid(i + 4, len);
            if ((op & 0xFF) == 0x10 && body.size() >= 13 && body.mid(1, 4) == QByteArray("\x00\x00\x00\x00", 4))
                return body;
            if (op == 0x01)
                break;
            i += 4 + len;
        }
        return {};
    }

    // A left click at a point of the screen, as the mouse gives it.
    bool ClickAt(int px, int py) {
        QProcess xdo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), disp);
        xdo.setProcessEnvironment(env);
        xdo.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(px), QString::number(py),
                                             QStringLiteral("click"), QStringLiteral("1")});
        const bool ok = xdo.waitForFinished(5000) && xdo.exitCode() == 0;
        QThread::msleep(300);
        return ok;
    }

    XApi x;
    XApi::Display* display = nullptr;
    QProcess xvfb, korvel;
    QString home, disp;
};

TEST_F(Smoke, TypeAFormulaSaveItAndReadTheFile) {
    Launch();
    if (IsSkipped() || HasFatalFailure())
        return;
    // +2*3 into A1, the operators from the keypad.
    Press(XK_KP_Add);
    Type("2");
    Press(XK_KP_Multiply);
    Type("3");
    Press(XK_Return);
    QThread::msleep(300);

    const QByteArray bytes = SaveAsAndExit("result");
    ASSERT_FALSE(bytes.isEmpty()) << "nothing saved";
    // BOF, version 0x0404.
    EXPECT_TRUE(bytes.startsWith(QByteArray("\x00\x00\x02\x00\x04\x04", 6)));
    // The formula record of A1 (opcode 0x10) with its value 6.
    const double six = 6.0;
    const QByteArray formula = FormulaOfA1(bytes);
    EXPECT_EQ(formula.mid(5, 8), QByteArray(reinterpret_cast<const char*>(&six), 8))
        << "no formula record for A1 with the value 6";
    // The settings were written at exit, with the file among the recent ones.
    QFile ini(home + QStringLiteral("/KRV.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().toUpper().contains((home + QStringLiteral("/RESULT.WKS")).toUpper().toLatin1()));
}

TEST_F(Smoke, ClickingACellWhileTypingAFormulaPointsAtIt) {
    Launch();
    if (IsSkipped() || HasFatalFailure())
        return;
    QProcess which;
    which.start(QStringLiteral("which"), {QStringLiteral("xdotool")});
    if (!which.waitForFinished(5000) || which.exitCode() != 0)
        GTEST_SKIP() << "no xdotool";
    // +2* into A1, then a click on a cell in the middle of the window and Enter.
    Press(XK_KP_Add);
    Type("2");
    Press(XK_KP_Multiply);
    ASSERT_TRUE(ClickAt(450, 330));
    Press(XK_Return);
    QThread::msleep(300);

    const QByteArray formula = FormulaOfA1(SaveAsAndExit("pointed"));
    ASSERT_FALSE(formula.isEmpty()) << "the entry was lost";
    // The code (after the value and the size word) holds a cell reference (token 1).
    const QByteArray code = formula.mid(15);
    EXPECT_TRUE(code.contains('\x01')) << code.toHex().toStdString();
}

} // namespace
