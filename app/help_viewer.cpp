#include "app/help_viewer.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>

#include "app/main_window.h"
#include "engine/files/settings_file.h"
#include "engine/values/text_routines.h"

namespace krv {

namespace {

QPointer<THelpViewer> Viewer;

} // namespace

std::string HelpFileName() {
    namespace fs = std::filesystem;
    const std::string wanted = ExeStem + ".HLP";
    std::error_code ec;
    if (fs::exists(fs::path(ExeDir + wanted), ec))
        return ExeDir + wanted;
    for (fs::directory_iterator it(fs::path(ExeDir), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (Upper(name) == Upper(wanted))
            return ExeDir + name;
    }
    return ExeDir + wanted;
}

THelpViewer::THelpViewer(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("KORVEL Help"));
    setModal(false);
    resize(620, 560);
    auto* column = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout();
    auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
    auto* back = new QPushButton(QStringLiteral("&Back"), this);
    auto* close = new QPushButton(QStringLiteral("C&lose"), this);
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addStretch(1);
    buttons->addWidget(close);
    column->addLayout(buttons);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpText"));
    browser_->setOpenExternalLinks(false);
    column->addWidget(browser_, 1);
    connect(contents, &QPushButton::clicked, browser_, &QTextBrowser::home);
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void THelpViewer::ShowIndex(const std::string& fileName) {
    const QString path = QString::fromStdString(fileName);
    if (!QFile::exists(path)) {
        browser_->clear();
        browser_->setPlainText(QStringLiteral("The help file %1 cannot be found.").arg(path));
        return;
    }
    browser_->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
    browser_->home();
}

void ShowHelpFile() {
    if (!Viewer)
        Viewer = new THelpViewer(Form1);
    Viewer->ShowIndex(HelpFileName());
    Viewer->show();
    Viewer->raise();
    Viewer->activateWindow();
}

THelpViewer* HelpViewer() { return Viewer; }

void TForm1::Contents1Click() { ShowHelpFile(); }

} // namespace krv
