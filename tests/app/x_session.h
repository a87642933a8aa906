#pragma once
// The real program on a virtual X display, driven as a user drives it: an
// Xvfb server, korvel started on it with a program directory of its own,
// and keys typed through XTest.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace krv::test {

// The few Xlib and XTest calls the tests need, loaded at run time so that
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
    int (*GetInputFocus)(Display*, Window*, int*) = nullptr;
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
               get(x11, "XFlush", Flush) && get(x11, "XSync", Sync) && get(xtst, "XTestFakeKeyEvent", FakeKeyEvent) &&
               get(x11, "XGetInputFocus", GetInputFocus);
    }
};

constexpr unsigned long XK_Return = 0xff0d, XK_Shift_L = 0xffe1, XK_Control_L = 0xffe3, XK_Right = 0xff53, XK_Down = 0xff54, XK_KP_Add = 0xffab, XK_KP_Multiply = 0xffaa;

class XSession : public ::testing::Test {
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
    // A display whose lock names a process that is gone is free: Xvfb takes
    // such a stale lock over, and killed test runs leave them behind.
    static bool DisplayInUse(int n) {
        QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(n));
        if (!lock.open(QIODevice::ReadOnly))
            return QFile::exists(lock.fileName()) || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n));
        bool ok = false;
        const long pid = QString::fromLatin1(lock.readAll()).trimmed().toLong(&ok);
        return !ok || pid <= 0 || kill(pid_t(pid), 0) == 0 || errno != ESRCH;
    }
    static int FreeDisplay() {
        for (int n = 90 + int(getpid() % 50); n < 400; ++n)
            if (!DisplayInUse(n))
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

    // The title of the top-level window that has the keyboard focus; empty
    // when none has.
    std::string FocusedWindowName() {
        XApi::Window w = 0;
        int revert = 0;
        x.GetInputFocus(display, &w, &revert);
        for (int depth = 0; w > 1 && depth < 8; ++depth) {
            char* n = nullptr;
            if (x.FetchName(display, w, &n) && n) {
                std::string name(n);
                x.Free(n);
                return name;
            }
            XApi::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!x.QueryTree(display, w, &root, &parent, &children, &count))
                break;
            if (children)
                x.Free(children);
            if (parent == root)
                break;
            w = parent;
        }
        return {};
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

    // Xvfb and korvel on it with a new program directory under the given
    // name (lower case and digits, so that typing it needs no Shift) whose
    // KRV.INI opens an empty sheet; returns once the main window shows.
    // Callers check HasFatalFailure() afterwards.
    void StartProgram(const QString& name) {
#ifndef KRV_KORVEL_EXE
        (void)name;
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
        // A stale socket may stand before the server listens: try until it answers.
        while (!(display = x.OpenDisplay(disp.toLatin1().constData())) && t.elapsed() < 15000)
            QThread::msleep(100);
        ASSERT_NE(display, nullptr);

        // Lower case and digits only, so that typing the path needs no Shift.
        home = QDir::tempPath() + QStringLiteral("/%1%2").arg(name).arg(getpid());
        QDir(home).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home));
        {
            QFile ini(home + QStringLiteral("/KRV.INI"));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[Flags]\nPREOPEN=TRUE\nTIPS=FALSE\n");
        }
        PrepareHome();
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

    // Files a test puts into the program directory before the program starts.
    virtual void PrepareHome() {}

    // The key with a modifier (Ctrl, Alt) held down.
    void PressWith(unsigned long modifier, unsigned long sym) {
        const unsigned char mod = x.KeysymToKeycode(display, modifier);
        x.FakeKeyEvent(display, mod, 1, 0);
        x.Sync(display, 0);
        QThread::msleep(60);
        Press(sym);
        x.FakeKeyEvent(display, mod, 0, 0);
        x.Sync(display, 0);
        QThread::msleep(60);
    }
    void PressWithCtrl(unsigned long sym) { PressWith(XK_Control_L, sym); }

    QString disp;
    XApi x;
    XApi::Display* display = nullptr;
    QProcess xvfb, korvel;
    QString home;
};

} // namespace krv::test
