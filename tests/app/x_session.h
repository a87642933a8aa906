#pragma once
// The real program on a virtual X display, driven as a user drives it: an
// Xvfb server of its own, korvel started on it with a program directory of
// its own, keys and clicks sent through XTest. Tests wait on
// what they check (a window with the keyboard, a file written, pixels, the
// clipboard) with a deadline, never for a fixed time.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/unprivileged.h"

namespace krv::test {

// The virtual screen.
constexpr int ScreenWidth = 1280, ScreenHeight = 1024;

// An Xvfb server on a display it picks itself: it takes the first free one
// and writes its number once it listens, so that servers started side by
// side never race for a display. It ends with its owner, even one killed.
class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer() { Stop(); }

    // The display's name (":N"); empty when the server did not start.
    std::string Start(int deadlineMs = 15000) {
        int pipeFds[2];
        if (access(Exe, X_OK) != 0 || pipe(pipeFds) != 0)
            return {};
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(1);
            close(pipeFds[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const std::string fd = std::to_string(pipeFds[1]);
            const std::string screen = std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24";
            execl(Exe, Exe, "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        std::string number;
        QElapsedTimer t;
        t.start();
        while (pid_ > 0 && number.find('\n') == std::string::npos && t.elapsed() < deadlineMs) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buf[16];
            const ssize_t got = read(pipeFds[0], buf, sizeof buf);
            if (got <= 0)
                break;
            number.append(buf, size_t(got));
        }
        close(pipeFds[0]);
        if (number.find('\n') == std::string::npos) {
            Stop();
            return {};
        }
        return ":" + number.substr(0, number.find('\n'));
    }

    void Stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    static constexpr const char* Exe = "/usr/bin/Xvfb";

private:
    pid_t pid_ = -1;
};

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
    int (*FakeButtonEvent)(Display*, unsigned, int, unsigned long) = nullptr;
    int (*FakeMotionEvent)(Display*, int, int, int, unsigned long) = nullptr;
    int (*TranslateCoordinates)(Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
    int (*GetInputFocus)(Display*, Window*, int*) = nullptr;
    void* (*GetImage)(Display*, Window, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    unsigned long (*GetPixel)(void*, int, int) = nullptr;
    int (*DestroyImage)(void*) = nullptr;
    unsigned long (*InternAtom)(Display*, const char*, int) = nullptr;
    int (*SelectInput)(Display*, Window, long) = nullptr;
    int (*SendEvent)(Display*, Window, int, long, void*) = nullptr;
    int (*CheckTypedWindowEvent)(Display*, Window, int, void*) = nullptr;
    void* (*SetErrorHandler)(int (*)(Display*, void*)) = nullptr;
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
               get(xtst, "XTestFakeButtonEvent", FakeButtonEvent) && get(xtst, "XTestFakeMotionEvent", FakeMotionEvent) &&
               get(x11, "XTranslateCoordinates", TranslateCoordinates) &&
               get(x11, "XGetInputFocus", GetInputFocus) && get(x11, "XGetImage", GetImage) &&
               get(x11, "XGetPixel", GetPixel) && get(x11, "XDestroyImage", DestroyImage) &&
               get(x11, "XInternAtom", InternAtom) && get(x11, "XSelectInput", SelectInput) &&
               get(x11, "XSendEvent", SendEvent) && get(x11, "XCheckTypedWindowEvent", CheckTypedWindowEvent) &&
               get(x11, "XSetErrorHandler", SetErrorHandler) && IgnoreErrors();
    }
    // A window the tests look at may close meanwhile: the call that names
    // it fails instead of ending the test.
    bool IgnoreErrors() {
        SetErrorHandler([](Display*, void*) { return 0; });
        return true;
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

// The keysyms the tests press, as X names them.
constexpr unsigned long XK_Alt_L = 0xffe9, XK_BackSpace = 0xff08, XK_Return = 0xff0d, XK_Shift_L = 0xffe1,
                        XK_Control_L = 0xffe3, XK_Left = 0xff51, XK_Up = 0xff52, XK_Right = 0xff53, XK_Down = 0xff54,
                        XK_Home = 0xff50, XK_End = 0xff57, XK_Next = 0xff56, XK_Delete = 0xffff, XK_Escape = 0xff1b, XK_Tab = 0xff09,
                        XK_Pause = 0xff13, XK_F3 = 0xffc0, XK_F5 = 0xffc2, XK_F11 = 0xffc8, XK_KP_Add = 0xffab,
                        XK_KP_Multiply = 0xffaa;

// The cell cursor of a sheet that has the keyboard.
constexpr unsigned long CellCursorColour = 0x0000FF;

class XSession : public ::testing::Test {
protected:
    void TearDown() override {
        if (display)
            x.CloseDisplay(display);
        if (korvel.state() != QProcess::NotRunning) {
            korvel.kill();
            korvel.waitForFinished(3000);
        }
        server.Stop();
        if (!home.isEmpty())
            QDir(home).removeRecursively();
    }

    // Asks done() again every few milliseconds until it holds or the deadline
    // passes; whether it held.
    static bool WaitUntil(const std::function<bool()>& done, int ms = 15000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return done();
            QThread::msleep(10);
        }
        return true;
    }

    // The title of the top-level window that has the keyboard focus; empty
    // when none has.
    std::string FocusedWindowName() { return WindowName(FocusedWindow()); }

    // The top-level window that has the keyboard focus (the focused one or
    // the one it lies in); 0 when none has.
    XApi::Window FocusedWindow() {
        XApi::Window w = 0;
        int revert = 0;
        x.GetInputFocus(display, &w, &revert);
        for (int depth = 0; w > 1 && depth < 8; ++depth) {
            XApi::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!x.QueryTree(display, w, &root, &parent, &children, &count))
                break;
            if (children)
                x.Free(children);
            if (parent == root)
                return w;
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

    // Waits until the window with the keyboard is one whose title holds the
    // text, and the program has taken in the keys sent before.
    bool WaitForFocus(const std::string& title, int ms = 15000) {
        return WaitUntil([&] { return FocusedWindowName().find(title) != std::string::npos; }, ms) && Settle();
    }
    // Waits until the main window has the keyboard again.
    bool WaitForMainWindow() { return WaitUntil([&] { return FocusedWindow() == frame; }) && Settle(); }

    // Waits until the program has read and handled every key sent so far.
    // It answers a ping in the order of its input, as soon as it reads it:
    // the answer to a second ping comes once the keys read with the first
    // have been handled, and what they posted for later has run.
    bool Settle() { return Ping() && Ping(); }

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
    // The pixels of a rectangle of a window, in the window's coordinates.
    QImage GrabWindow(const QString& id, int left, int top, int width, int height) {
        int sx = 0, sy = 0;
        XApi::Window child = 0;
        if (!x.TranslateCoordinates(display, id.toULong(), x.DefaultRootWindow(display), left, top, &sx, &sy, &child))
            return {};
        return Grab(sx, sy, width, height);
    }
    // The pixels of the picture that have the colour (0xRRGGBB).
    static int CountColour(const QImage& picture, unsigned long rgb) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int xx = 0; xx < picture.width(); ++xx)
                n += (picture.pixel(xx, y) & 0xFFFFFFu) == rgb;
        return n;
    }

    // Keys reach the program in the order they are sent, so they go without
    // a pause; what a key opens is waited for by what it shows.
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
    // Typed blind, as a user types ahead of the screen: each key goes where
    // the keys before it have led (the menu "/" opens, a dialog).
    void Type(const std::string& text) {
        for (char c : text)
            Press(static_cast<unsigned char>(c));
    }

    // The key with Ctrl held down.
    void PressWithCtrl(unsigned long sym) { PressWith(XK_Control_L, sym); }

    // The key with a modifier (Shift, Ctrl, Alt) held down.
    void PressWith(unsigned long modifier, unsigned long sym) {
        const unsigned char mod = x.KeysymToKeycode(display, modifier);
        x.FakeKeyEvent(display, mod, 1, 0);
        Press(sym);
        x.FakeKeyEvent(display, mod, 0, 0);
        x.Sync(display, 0);
    }

    // Alt with a menu's letter, then the items' letters, as they are
    // underlined: once the program has done what the keys before asked (the
    // items it enables follow from that), and on return the program has
    // taken the command in.
    void Menu(const std::string& letters) {
        ASSERT_TRUE(Settle());
        PressWith(XK_Alt_L, static_cast<unsigned char>(letters[0]));
        Type(letters.substr(1));
        ASSERT_TRUE(Settle());
    }

    // The prompt's answer emptied and the text typed in its place.
    void Answer(const std::string& text) {
        for (int i = 0; i < 12; ++i)
            Press(XK_BackSpace);
        Type(text);
        Press(XK_Return);
    }

    // A program run on the session's display, given input when there is some;
    // what it printed.
    QByteArray Run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), disp);
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForStarted(5000))
            return {};
        if (!input.isNull()) {
            p.write(input);
            p.closeWriteChannel();
        }
        p.waitForFinished(20000);
        return p.readAllStandardOutput();
    }
    QByteArray Xdotool(const QStringList& args) { return Run(QStringLiteral("xdotool"), args); }
    // The shown windows whose titles match the pattern, by their X ids.
    QStringList ShownWindows(const QString& titlePattern) {
        return QString::fromLatin1(
                   Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titlePattern}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The first of them; empty when none.
    QString WindowId(const QString& titlePattern) { return ShownWindows(titlePattern).value(0); }
    // A click at a point of a window (button 1 left, 3 right), with a
    // modifier held when one is given. Sent on the session's own connection,
    // so that it reaches the program in order with the keys; the program has
    // taken it in on return.
    void ClickInWindow(const QString& id, int px, int py, const char* button = "1", unsigned long modifier = 0) {
        int sx = 0, sy = 0;
        XApi::Window child = 0;
        ASSERT_TRUE(x.TranslateCoordinates(display, id.toULong(), x.DefaultRootWindow(display), px, py, &sx, &sy, &child))
            << id.toStdString();
        const unsigned char mod = modifier ? x.KeysymToKeycode(display, modifier) : 0;
        if (mod)
            x.FakeKeyEvent(display, mod, 1, 0);
        x.FakeMotionEvent(display, -1, sx, sy, 0);
        x.FakeButtonEvent(display, unsigned(std::atoi(button)), 1, 0);
        x.FakeButtonEvent(display, unsigned(std::atoi(button)), 0, 0);
        if (mod)
            x.FakeKeyEvent(display, mod, 0, 0);
        x.Sync(display, 0);
        ASSERT_TRUE(Settle());
    }
    // What the clipboard offers as the target; empty when it offers nothing so.
    QByteArray ClipboardAs(const char* target) {
        return Run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                             QStringLiteral("-t"), QLatin1String(target)});
    }

    // Xvfb and korvel on it with a new program directory under the given
    // name (lower case and digits, so that typing it needs no Shift) whose
    // KRV.INI opens an empty sheet; returns once the sheet takes keys.
    // Callers check HasFatalFailure() afterwards.
    void StartProgram(const QString& name) {
#ifndef KRV_KORVEL_EXE
        (void)name;
        GTEST_SKIP() << "the program's path is not known to this build";
#else
        if (!QFile::exists(QLatin1String(XServer::Exe)) || !x.Load())
            GTEST_SKIP() << "no Xvfb or no X client libraries";
        disp = QString::fromStdString(server.Start());
        ASSERT_FALSE(disp.isEmpty()) << "Xvfb named no display";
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
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), disp);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("KRV_HOME"), home);
        environment.insert(QStringLiteral("KRV_TEST_SPLASH_MS"), QStringLiteral("0"));
        program = QStringLiteral(KRV_KORVEL_EXE);
        PrepareHome();
        if (HasFatalFailure())
            return;
        korvel.setProcessEnvironment(environment);
        // Started in its own folder, as a user starts it: file dialogs that
        // open where the program was started list the files the tests name,
        // and a path typed into them is taken at once, not once the dialog
        // has read another folder.
        korvel.setWorkingDirectory(workingDir.isEmpty() ? home : workingDir);
        korvel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        korvel.start(program, arguments);
        ASSERT_TRUE(korvel.waitForStarted(5000))
            << program.toStdString() << " did not start: " << korvel.errorString().toStdString();

        // Keys go to the sheet once the main window has the keyboard and the
        // sheet's cell cursor is painted.
        ASSERT_TRUE(WaitUntil([&] { return FocusedWindowName().find("KORVEL") != std::string::npos; }, 20000))
            << "no main window with the keyboard";
        frame = FocusedWindow();
        ASSERT_TRUE(WaitUntil([&] { return CountColour(Grab(0, 0, ScreenWidth, ScreenHeight), CellCursorColour) > 0; }))
            << "no cell cursor on the screen";
        ASSERT_TRUE(Settle());
#endif
    }

    // Files a test puts into the program directory before the program starts.
    virtual void PrepareHome() {}

    // Called from PrepareHome: run as root, the program runs as the
    // unprivileged user, from a copy in its program directory (which that
    // user may write) with a copy of the tests' font settings, as that user
    // may not enter the folder the build lies in.
    void RunProgramUnprivileged() {
        if (geteuid() != 0)
            return;
        const UnprivilegedUser user = Unprivileged();
        korvel.setChildProcessModifier([user] {
            if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)
                _exit(126);
        });
        ASSERT_EQ(::chmod(home.toLocal8Bit().constData(), 0777), 0);
        const QString copy = home + QStringLiteral("/korvel");
        ASSERT_TRUE(QFile::copy(program, copy)) << program.toStdString();
        const QString fonts = environment.value(QStringLiteral("FONTCONFIG_FILE"));
        if (!fonts.isEmpty()) {
            const QString fontsCopy = home + QStringLiteral("/fonts.conf");
            ASSERT_TRUE(QFile::copy(fonts, fontsCopy)) << fonts.toStdString();
            ASSERT_EQ(::chmod(fontsCopy.toLocal8Bit().constData(), 0644), 0);
            environment.insert(QStringLiteral("FONTCONFIG_FILE"), fontsCopy);
        }
        ASSERT_EQ(::chmod(copy.toLocal8Bit().constData(), 0755), 0);
        program = copy;
        bool reached;
        {
            UnprivilegedWhileRoot as;
            reached = ::faccessat(AT_FDCWD, copy.toLocal8Bit().constData(), X_OK, AT_EACCESS) == 0;
        }
        ASSERT_TRUE(reached) << "the unprivileged user cannot run " << copy.toStdString()
                             << ": a folder above it is closed to that user (TMPDIR)";
    }

    QString disp;
    XApi x;
    XApi::Display* display = nullptr;
    XApi::Window frame = 0; // the main window
    XServer server;
    QProcess korvel;
    QString home;
    // The folder the program starts in, when PrepareHome names one: else home.
    QString workingDir;
    // The program's command line, when PrepareHome gives one.
    QStringList arguments;
    // The program started and its environment, as PrepareHome may change them.
    QString program;
    QProcessEnvironment environment;

private:
    // A _NET_WM_PING to the main window; whether its answer came.
    bool Ping() {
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
        });
    }
    long pings = 0;
};

} // namespace krv::test
