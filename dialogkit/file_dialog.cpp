#include "dialogkit/file_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>

#include "engine/files/disk_path.h"
#include "engine/host/error_box.h"
#include "platform/text.h"

namespace krv {

std::function<TFileDialogResult(const TFileDialogSpec&)> FileDialogHook;

QStringList DialogNameFilters(const QString& filter) {
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p == QStringLiteral("*.*"))
                p = QStringLiteral("*");
        out << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

TDiskName FindChosenName(TFileNameRule rule, const std::string& chosen) {
    return rule == TFileNameRule::Worksheet ? FindWorksheetName(chosen) : FindFileName(chosen);
}

namespace {

// A folder that is no longer there, or none, gives the working folder: the
// one the program was started in, or that of the last file chosen.
QString StartFolder(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath();
}

// The filter chosen in the dialog, 1-based: the dialog gives its
// description, as it shows it.
int ChosenFilter(const QFileDialog& d, const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    const QString shown = d.selectedNameFilter();
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (parts[i].trimmed() == shown)
            return i / 2 + 1;
    return 1;
}

// The name field offers its name selected whenever it takes the keys, as the
// platform's dialog does, so that a name typed replaces it: the folder's list,
// read in the background, may have put a name there a moment before.
class TSelectOnFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // (Not when the focus comes back from the list of names the field
        // offers as one types, nor to a click.)
        const auto reason = e->type() == QEvent::FocusIn ? static_cast<QFocusEvent*>(e)->reason() : Qt::MouseFocusReason;
        if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(static_cast<QLineEdit*>(watched), &QLineEdit::selectAll, Qt::QueuedConnection);
        return false;
    }
};

// The dialog closes only on a name that can be taken: one file found for it,
// which exists when it is to be read, and which the user agreed to replace
// when it exists and is to be written.
class TFileNameDialog : public QFileDialog {
public:
    TFileNameDialog(const TFileDialogSpec& spec, QWidget* owner)
        : QFileDialog(owner, spec.title, spec.initialDir), spec_(spec) {}

    const QString& Chosen() const { return chosen_; }

    void accept() override {
        const QStringList files = selectedFiles();
        // A folder typed is entered, as the platform's dialog does.
        if (files.size() != 1 || files.front().isEmpty() || QFileInfo(files.front()).isDir()) {
            QFileDialog::accept();
            return;
        }
        const TDiskName d = FindChosenName(spec_.rule, ModelFileName(files.front()));
        const QString path = ShownFileName(d.path);
        if (d.found == TNameFound::Several) {
            Tell(ShownFileName(SeveralFilesText(ModelFileName(files.front()), d)));
            return;
        }
        if (d.Exists() && QFileInfo(path).isDir()) {
            setDirectory(path);
            return;
        }
        const QString shown = QFileInfo(path).fileName();
        if (!spec_.save && !d.Exists()) {
            Tell(shown + QStringLiteral("\nFile not found.\nPlease verify the correct file name was given."));
            return;
        }
        if (spec_.save && spec_.overwritePrompt && d.Exists() &&
            QMessageBox::warning(this, windowTitle(),
                                 shown + QStringLiteral(" already exists.\nDo you want to replace it?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        chosen_ = path;
        QDialog::accept();
    }

private:
    void Tell(const QString& text) { QMessageBox::warning(this, windowTitle(), text); }

    TFileDialogSpec spec_;
    QString chosen_;
};

TFileDialogResult AskTheUser(const TFileDialogSpec& spec) {
    TFileDialogResult r;
    TFileNameDialog d(spec, spec.owner ? spec.owner : QApplication::activeWindow());
    d.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The question is asked about the file found, not the name typed.
    d.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Our own dialog only: a native one would take a name past the rule.
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    // The descriptions as the commands wrote them, without the patterns added.
    d.setOption(QFileDialog::HideNameFilterDetails, true);
    if (auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->installEventFilter(new TSelectOnFocus(name));
    const QStringList filters = DialogNameFilters(spec.filter);
    d.setNameFilters(filters);
    if (spec.filterIndex >= 1 && spec.filterIndex <= filters.size())
        d.selectNameFilter(filters[spec.filterIndex - 1]);
    d.setDefaultSuffix(spec.defaultExt);
    if (spec.suffixFromFilter) {
        const auto follow = [&d, spec] {
            const QString pattern = spec.filter.split(QLatin1Char('|')).value(2 * ChosenFilter(d, spec.filter) - 1);
            d.setDefaultSuffix(pattern.startsWith(QStringLiteral("*.")) ? pattern.mid(2) : QString());
        };
        QObject::connect(&d, &QFileDialog::filterSelected, &d, follow);
        follow();
    }
    if (!spec.fileName.isEmpty() && !spec.fileName.contains(QLatin1Char('*')))
        d.selectFile(spec.fileName);
    if (d.exec() == QDialog::Accepted && !d.Chosen().isEmpty()) {
        r.ok = true;
        r.fileName = d.Chosen();
        r.filterIndex = ChosenFilter(d, spec.filter);
    }
    return r;
}

} // namespace

TFileDialogResult ExecuteFileDialog(const TFileDialogSpec& asked) {
    TFileDialogSpec spec = asked;
    spec.initialDir = StartFolder(asked.initialDir);
    TFileDialogResult r;
    if (FileDialogHook) {
        r = FileDialogHook(spec);
        if (r.ok && !r.fileName.isEmpty()) {
            const TDiskName d = FindChosenName(spec.rule, ModelFileName(r.fileName));
            if (d.found == TNameFound::Several) {
                ShowError(SeveralFilesText(ModelFileName(r.fileName), d));
                return TFileDialogResult{};
            }
            r.fileName = ShownFileName(d.path);
        }
    } else {
        r = AskTheUser(spec);
    }
    if (r.ok && !r.fileName.isEmpty())
        QDir::setCurrent(QFileInfo(r.fileName).absolutePath());
    return r;
}

std::string CurrentDirectory() {
    std::string d = ModelFileName(QDir::currentPath());
    if (d.empty() || d.back() != '/')
        d += '/';
    return d;
}

} // namespace krv
