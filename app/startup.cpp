#include "app/startup.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPushButton>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "app/dialog_host.h"
#include "app/graph_host.h"
#include "app/main_host.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/startup_panel.h"
#include "controls/macro_button_dialog.h"
#include "data/file_ops.h"
#include "data/range_commands.h"
#include "dialogkit/file_dialog.h"
#include "dialogs/tips_window.h"
#include "engine/files/disk_path.h"
#include "engine/files/settings_file.h"
#include "engine/host/error_box.h"
#include "engine/functions/engine_start.h"
#include "platform/accelerators.h"
#include "platform/clock.h"
#include "platform/focus_keeper.h"
#include "platform/typed_keys.h"

namespace krv {

namespace {

std::unique_ptr<QLocalServer> InstanceServer;

// The hold of the start-up panel: tests may only shorten it.
int SplashHold() {
    const char* v = std::getenv(SplashHoldTestVariable);
    if (!v || !*v)
        return SplashHoldMs;
    char* end = nullptr;
    const long ms = std::strtol(v, &end, 10);
    if (*end || ms < 0 || ms > SplashHoldMs)
        return SplashHoldMs;
    return int(ms);
}

// Messages are processed until more than hold ms have passed since start,
// by the program's clock, so that tests can move it on.
void HoldSince(uint32_t start, int hold) {
    for (;;) {
        const int64_t passed = std::abs(int64_t(int32_t(GetTickCount() - start)));
        if (passed > hold)
            return;
        QEventLoop loop;
        TTimer wake;
        wake.OnTimer = [&loop] { loop.quit(); };
        wake.Start(int(hold - passed) + 1);
        loop.exec();
    }
}

void BringToFront() {
    if (!Form1)
        return;
    if (Form1->isMinimized())
        Form1->setWindowState((Form1->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    Form1->show();
    Form1->raise();
    GiveKeysTo(Form1);
}

// A worksheet named on the command line that is not there, or that several
// files match, is said over the sheet the start opened instead; its name is
// still kept for the next run.
void SayStartFileNotOpened(const std::string& firstParam) {
    if (firstParam.empty())
        return;
    const TDiskName disk = FindWorksheetName(firstParam);
    if (disk.found == TNameFound::Missing)
        NoticeMessageBox("The worksheet named on the command line, " + disk.path + ", is not there.");
    else if (disk.found == TNameFound::Several)
        ShowError(SeveralFilesText(firstParam, disk));
}

} // namespace

QString InstanceServerName() {
    // Per user and per installation, so that two copies never answer each other.
    const QByteArray dir = QCryptographicHash::hash(QByteArray::fromStdString(ExeDir), QCryptographicHash::Sha1).toHex().left(12);
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QString::number(qulonglong(getuid()));
    return QStringLiteral("korvel-%1-%2").arg(user, QString::fromLatin1(dir));
}

bool ListenForInstanceMessage(const QString& name) {
    StopInstanceMessage();
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        // A socket left by a program that ended without closing it answers nobody.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200))
            return false;
        QLocalServer::removeServer(name);
        if (!server->listen(name))
            return false;
    }
    QLocalServer* s = server.get();
    QObject::connect(s, &QLocalServer::newConnection, s, [s] {
        while (QLocalSocket* c = s->nextPendingConnection()) {
            QObject::connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
            c->disconnectFromServer();
            BringToFront();
        }
    });
    InstanceServer = std::move(server);
    return true;
}

void StopInstanceMessage() { InstanceServer.reset(); }

void InitUnits() {
    SetEngineHost(&MainHost());
    SetClipboardPort(&MainHost());
    SetGraphHost(&MainGraphHost());
    SetDialogHost(&MainDialogHost());
    RegisterSheetClipboardFormat();
    InitEngine();
    InitWorksheetFiles();
    InitDefaults();
    ChooseGlyphFile = [](QWidget* owner) {
        TFileDialogSpec spec;
        spec.owner = owner;
        spec.filter = QStringLiteral("Bmp files|*.bmp|All Files|*.*");
        const TFileDialogResult r = ExecuteFileDialog(spec);
        return r.ok ? r.fileName : QString();
    };
}

TForm1* StartProgram(const std::string& firstParam) {
    TForm1* form = nullptr;
    {
        auto panel = std::make_unique<Topenup>();
        panel->Button1->hide();
        panel->show();
        panel->repaint();
        QCoreApplication::processEvents();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const uint32_t startTick = GetTickCount();

        form = new TForm1(firstParam);
        form->showMaximized();
        GiveKeysTo(form);
        form->repaint();

        HoldSince(startTick, SplashHold());
        QApplication::restoreOverrideCursor();
        QCoreApplication::processEvents();
        SplashDone = 1;
        panel->close();
    }
    // Enabled before the tip and the start worksheet: a disabled frame would
    // disable the tips window too, and cannot activate the worksheet window,
    // which must be current while it loads.
    form->setEnabled(true);
    if (ShowTips)
        ShowTipsFile(form);
    form->StartWorksheet();
    SayStartFileNotOpened(firstParam);
    if (PreOpen)
        form->FocusGrid();
    return form;
}

int ProgramMain(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KORVEL"));
    KeepKeysOffDisabledWindows();
    TakeAcceleratorsAsTyped();
    RouteTypedKeys();
    InitUnits();
    ListenForInstanceMessage(InstanceServerName());
    const QStringList args = QCoreApplication::arguments();
    TForm1* form = StartProgram(args.size() > 1 ? QFile::encodeName(args[1]).toStdString() : std::string());
    form->OnClosed = [] { QCoreApplication::quit(); };
    const int code = app.exec();
    delete form;
    StopInstanceMessage();
    return code;
}

} // namespace krv
