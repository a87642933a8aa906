#pragma once
// The real program on a virtual X display, driven as a user drives it: an
// Xvfb server, korvel started on it with a program directory of its own,
// and keys typed through XTest.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <dlfcn.h>
#include <functional>
#include <string>
#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "tests/app/saved_sheet.h"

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
    void* (*GetImage)(Display*, Window, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    unsigned long (*GetPixel)(void*, int, int) = nullptr;
    int (*DestroyImage)(void*) = nullptr;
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
               get(x11, "XGetInputFocus", GetInputFocus) && get(x11, "XGetImage", GetImage) &&
               get(x11, "XGetPixel", GetPixel) && get(x11, "XDestroyImage", DestroyImage);
    }
};

// The keysyms the tests press, as X names them.
constexpr unsigned long XK_Alt_L = 0xffe9, XK_BackSpace = 0xff08, XK_Return = 0xff0d, XK_Shift_L = 0xffe1,
                        XK_Control_L = 0xffe3, XK_Left = 0xff51, XK_Up = 0xff52, XK_Right = 0xff53, XK_Down = 0xff54,
                        XK_Home = 0xff50, XK_End = 0xff57, XK_Next = 0xff56, XK_Delete = 0xffff, XK_Escape = 0xff1b, XK_Tab = 0xff09,
                        XK_Pause = 0xff13, XK_F3 = 0xffc0, XK_F5 = 0xffc2, XK_F11 = 0xffc8, XK_KP_Add = 0xffab,
                        XK_KP_Multiply = 0xffaa;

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
    std::string FocusedWindowName() { return WindowName(FocusedWindow()); }

    // The top-level window that has the keyboard focus: the first window
    // with a name from the focused one up; 0 when none has.
    XApi::Window FocusedWindow() {
        XApi::Window w = 0;
        int revert = 0;
        x.GetInputFocus(display, &w, &revert);
        for (int depth = 0; w > 1 && depth < 8; ++depth) {
            if (!WindowName(w).empty())
                return w;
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
        return 0;
    }

    std::string WindowName(XApi::Window w) {
        char* n = nullptr;
        if (!w || !x.FetchName(display, w, &n) || !n)
            return {};
        std::string name(n);
        x.Free(n);
        return name;
    }

    // Asks until done() holds, for at most ms; whether it held.
    static bool WaitUntil(const std::function<bool()>& done, int ms = 15000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    // The screen's pixels in a rectangle.
    QImage Grab(int left, int top, int width, int height) {
        QImage out(width, height, QImage::Format_RGB32);
        void* img = x.GetImage(display, x.DefaultRootWindow(display), left, top, unsigned(width), unsigned(height),
                               ~0UL, 2 /* ZPixmap */);
        if (!img)
            return {};
        for (int y = 0; y < height; ++y)
            for (int xx = 0; xx < width; ++xx)
                out.setPixel(xx, y, 0xFF000000u | uint32_t(x.GetPixel(img, xx, y)));
        x.DestroyImage(img);
        return out;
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

    // Waits until the window with the keyboard is one whose title holds the text.
    bool WaitForFocus(const std::string& title, int ms = 15000) {
        return WaitUntil([&] { return FocusedWindowName().find(title) != std::string::npos; }, ms);
    }

    // The key with Ctrl held down.
    void PressWithCtrl(unsigned long sym) { PressWith(XK_Control_L, sym); }

    // The key with a modifier (Ctrl, Alt) held down.
    void PressWith(unsigned long modifier, unsigned long sym) {
        const unsigned char mod = x.KeysymToKeycode(display, modifier);
        x.FakeKeyEvent(display, mod, 1, 0);
        x.Sync(display, 0);
        QThread::msleep(60);
        Press(sym);
        x.FakeKeyEvent(display, mod, 0, 0);
        x.Sync(display, 0);
        QThread::msleep(200);
    }

    // Alt with a menu's letter, then the items' letters, as they are underlined.
    void Menu(const std::string& letters) {
        PressWith(XK_Alt_L, static_cast<unsigned char>(letters[0]));
        for (size_t i = 1; i < letters.size(); ++i) {
            QThread::msleep(250);
            Press(static_cast<unsigned char>(letters[i]));
        }
        QThread::msleep(500);
    }

    // The Save As dialog answered with a name in the program directory; the
    // file read back once it is written whole.
    void SaveUnder(const std::string& name, SavedSheet& saved) {
        ASSERT_TRUE(WaitUntil([&] { return FocusedWindowName().find("SAVE AS") != std::string::npos; }));
        Type(home.toStdString() + "/" + name);
        Press(XK_Return);
        const QString file = home + QStringLiteral("/%1.WKS").arg(QString::fromStdString(name).toUpper());
        EXPECT_TRUE(WaitUntil([&] { return saved.Read(file); }, 10000)) << "nothing saved";
    }

    // The prompt's answer emptied and the text typed in its place.
    void Answer(const std::string& text) {
        for (int i = 0; i < 12; ++i)
            Press(XK_BackSpace);
        Type(text);
        Press(XK_Return);
    }

    QString disp;
    XApi x;
    XApi::Display* display = nullptr;
    QProcess xvfb, korvel;
    QString home;
};

} // namespace krv::test
