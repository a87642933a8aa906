#include "app/help_viewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "app/main_window.h"
#include "dialogkit/dialog_kit.h"
#include "engine/files/settings_file.h"
#include "engine/values/text_routines.h"
#include "platform/regular_file.h"
#include "platform/text.h"

namespace krv {

namespace {

QPointer<THelpViewer> Viewer;

// The help pages and their pictures: a file on disk only when it is a
// regular file, as a page may name a FIFO or a device (<img src="/dev/zero">).
class THelpText : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override {
        // A name without a scheme is a path on disk, as the base class takes it.
        const QUrl url = source().resolved(name);
        if (!url.isLocalFile() && !url.scheme().isEmpty())
            return QTextBrowser::loadResource(type, name);
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
        QFile file;
        if (OpenRegularFile(QFile::encodeName(path).toStdString(), file))
            return file.readAll();
        // Something that stands for nothing, as an empty answer would make the
        // document read the file itself, and a picture that is no image would
        // make it load the file by its name.
        if (type == QTextDocument::ImageResource) {
            QImage none(1, 1, QImage::Format_ARGB32);
            none.fill(Qt::transparent);
            return none;
        }
        return QByteArray();
    }
};

} // namespace

std::string HelpFileName() {
    // The help belongs to the program, not to the settings directory: the file
    // beside the executable, else the copy built into it.
    const std::string wanted = Upper(ExeStem + ".HLP");
    const QDir beside(QCoreApplication::applicationDirPath());
    for (const QString& name : beside.entryList(QDir::Files))
        if (Upper(FromQString(name)) == wanted)
            return FromQString(beside.filePath(name));
    return BuiltInHelpFile;
}

THelpViewer::THelpViewer(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("KORVEL Help"));
    setModal(false);
    resize(620, 560);
    auto* column = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout();
    QPushButton* contents = DialogButton(this, "&Contents", [this] { browser_->home(); });
    QPushButton* back = DialogButton(this, "&Back", [this] { browser_->backward(); });
    QPushButton* close = DialogButton(this, "C&lose", [this] { this->close(); });
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addStretch(1);
    buttons->addWidget(close);
    column->addLayout(buttons);
    browser_ = new THelpText(this);
    browser_->setObjectName(QStringLiteral("HelpText"));
    browser_->setOpenExternalLinks(false);
    column->addWidget(browser_, 1);
}

void THelpViewer::ShowIndex(const std::string& fileName) {
    const QString path = ToQString(fileName);
    if (!QFile::exists(path)) {
        browser_->clear();
        browser_->setPlainText(QStringLiteral("The help file %1 cannot be found.").arg(path));
        return;
    }
    const QUrl url = path.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + path) : QUrl::fromLocalFile(path);
    browser_->setSource(url, QTextDocument::HtmlResource);
    browser_->home();
}

void ShowHelpFile() {
    THelpViewer& viewer = KeptDialog(Viewer, Form1);
    viewer.ShowIndex(HelpFileName());
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
}

THelpViewer* HelpViewer() { return Viewer; }

} // namespace krv
