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
    void* (*GetImage)(Display*, Window, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    unsigned long (*GetPixel)(void*, int, int) = nullptr;
    int (*DestroyImage)(void*) = nullptr;
    unsigned long (*InternAtom)(Display*, const char*, int) = nullptr;
    int (*SelectInput)(Display*, Window, long) = nullptr;
    int (*SendEvent)(Display*, Window, int, long, void*) = nullptr;
    int (*CheckTypedWindowEvent)(Display*, Window, int, void*) = nullptr;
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
               get(x11, "XGetPixel", GetPixel) && get(x11, "XDestroyImage", DestroyImage) &&
               get(x11, "XInternAtom", InternAtom) && get(x11, "XSelectInput", SelectInput) &&
               get(x11, "XSendEvent", SendEvent) && get(x11, "XCheckTypedWindowEvent", CheckTypedWindowEvent);
    }
};

// A client message as Xlib lays it out, in the room of a whole event.
union XClientMessage {
    struct {
        int type;
        unsigned long serial;
        int sendEvent;
        void* display;
        unsigned long window, messageType;
        int format;
        long data[5];
    } m;
    long room[24];
};

// Asks done() again every few milliseconds until it holds or the deadline
// passes; whether it held. Tests wait on what they check, never for a fixed time.
template <class Done>
bool WaitUntil(Done done, int deadlineMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > deadlineMs)
            return done();
        QThread::msleep(10);
    }
    return true;
}

constexpr unsigned long XK_Return = 0xff0d, XK_Shift_L = 0xffe1, XK_Control_L = 0xffe3, XK_Alt_L = 0xffe9, XK_Right = 0xff53,
                        XK_Down = 0xff54, XK_KP_Add = 0xffab, XK_KP_Multiply = 0xffaa;
constexpr int ScreenWidth = 1280, ScreenHeight = 1024;
// The cell cursor of a sheet that has the keyboard.
constexpr unsigned long CellCursorColour = 0x0000FF;
constexpr const char* SaveAsTitle = "KORVEL SAVE AS...";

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

    // Keys reach the program in the order they are sent: no pause between
    // them. What a key opens is waited for by what it shows (WaitForFocus).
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
    }
    void Type(const std::string& text) {
        for (char c : text)
            Press(static_cast<unsigned char>(c));
    }
    // The key with a modifier (Shift, Ctrl, Alt) held down.
    void PressWith(unsigned long modifier, unsigned long sym) {
        const unsigned char mod = x.KeysymToKeycode(display, modifier);
        x.FakeKeyEvent(display, mod, 1, 0);
        Press(sym);
        x.FakeKeyEvent(display, mod, 0, 0);
        x.Sync(display, 0);
    }
    void PressWithCtrl(unsigned long sym) { PressWith(XK_Control_L, sym); }
    // Alt with a menu's letter, then the letters of the items.
    void Menu(const std::string& letters) {
        PressWith(XK_Alt_L, static_cast<unsigned char>(letters[0]));
        Type(letters.substr(1));
    }

    // Whether the window with the keyboard has the title, once it has or the
    // deadline has passed. Whole titles: a menu's window is named by its items.
    // The program has then taken the focus in too (its shortcuts follow the
    // active window).
    bool WaitForFocus(const std::string& title, int deadlineMs = 15000) {
        return WaitUntil([&] { return FocusedWindowName() == title; }, deadlineMs) && Settle();
    }

    // Waits until the program has read every key sent so far. It answers a
    // ping in the order of its input, so that what a key leaves for later
    // (a posted event) is done before the next key arrives.
    bool Settle() {
        constexpr int ClientMessage = 33;
        constexpr long StructureNotifyMask = 1L << 17;
        const XApi::Window root = x.DefaultRootWindow(display);
        x.SelectInput(display, root, StructureNotifyMask);
        const unsigned long ping = x.InternAtom(display, "_NET_WM_PING", 0);
        XClientMessage e{};
        e.m.type = ClientMessage;
        e.m.window = frame;
        e.m.messageType = x.InternAtom(display, "WM_PROTOCOLS", 0);
        e.m.format = 32;
        e.m.data[0] = long(ping);
        e.m.data[1] = ++pings;
        e.m.data[2] = long(frame);
        x.SendEvent(display, frame, 0, 0, &e);
        x.Flush(display);
        // The answer goes to the root window.
        return WaitUntil([&] {
            XClientMessage answer{};
            while (x.CheckTypedWindowEvent(display, root, ClientMessage, &answer))
                if (answer.m.data[0] == long(ping) && answer.m.data[1] == pings)
                    return true;
            return false;
        }, 5000);
    }

    // Whether keys reach the frame. With no window manager, a closed dialog
    // may leave the keyboard to the root window, which hands keys to the
    // window under the pointer: the frame.
    bool WaitForFrame() {
        constexpr XApi::Window PointerRoot = 1;
        return WaitUntil([&] {
            XApi::Window focus = 0;
            int revert = 0;
            x.GetInputFocus(display, &focus, &revert);
            return focus == frame || focus == PointerRoot || focus == x.DefaultRootWindow(display);
        }) && Settle();
    }

    // Whether some pixel of the screen has the colour (0xRRGGBB); every
    // fourth pixel each way is looked at, enough for a cell or a button.
    bool ScreenShows(unsigned long rgb) {
        constexpr int ZPixmap = 2;
        void* image = x.GetImage(display, x.DefaultRootWindow(display), 0, 0, ScreenWidth, ScreenHeight, ~0UL, ZPixmap);
        if (!image)
            return false;
        bool found = false;
        for (int py = 0; py < ScreenHeight && !found; py += 4)
            for (int px = 0; px < ScreenWidth && !found; px += 4)
                found = (x.GetPixel(image, px, py) & 0xFFFFFF) == rgb;
        x.DestroyImage(image);
        return found;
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
        // The server takes a free display itself and writes its number to
        // its output once it listens, so that test runs beside each other
        // never share or race for one.
        xvfb.start(xvfbExe, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("%1x%2x24").arg(ScreenWidth).arg(ScreenHeight), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        ASSERT_TRUE(xvfb.waitForStarted(5000));
        QByteArray number;
        ASSERT_TRUE(WaitUntil([&] {
            xvfb.waitForReadyRead(10);
            number += xvfb.readAllStandardOutput();
            return number.contains('\n');
        })) << "Xvfb named no display";
        disp = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        display = x.OpenDisplay(disp.toLatin1().constData());
        ASSERT_NE(display, nullptr) << disp.toStdString();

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

        ASSERT_TRUE(WaitUntil([&] { return HasWindowNamed(x.DefaultRootWindow(display), "KORVEL", 3); }, 20000));
        // Keys go to the sheet once the frame has the keyboard and the sheet's
        // cell cursor is painted.
        ASSERT_TRUE(WaitUntil([&] { return FocusedWindowName() == "KORVEL"; })) << FocusedWindowName();
        int revert = 0;
        x.GetInputFocus(display, &frame, &revert);
        ASSERT_TRUE(WaitUntil([&] { return ScreenShows(CellCursorColour); })) << "no cell cursor on the screen";
        ASSERT_TRUE(Settle());
#endif
    }

    // Files a test puts into the program directory before the program starts.
    virtual void PrepareHome() {}

    QString disp;
    XApi::Window frame = 0; // the main window
    long pings = 0;
    XApi x;
    XApi::Display* display = nullptr;
    QProcess xvfb, korvel;
    QString home;
};

} // namespace krv::test
