/*
 * Turns a dialog request into a Qt file dialog, or into a call of FileDialogHook when one is set,
 * and returns the choice with a 1-based filter index. Both ways share the same start folder rule,
 * and an accepted name moves the working directory, which later requests without a folder and
 * CurrentDirectory then use.
 */
#include "app/file_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "app/main_window.h"

namespace krv {

std::function<TFileDialogResult(const TFileDialogSpec&)> FileDialogHook;

QStringList DialogNameFilters(const QString& filter) {
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Steps by description and patterns; a last description without patterns is dropped.
    // "Text|*.a;*.b|All|*.*" gives "Text (*.a *.b)" and "All (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // For Qt "*.*" asks for a dot in the name, so files without an extension would be hidden.
        for (QString& p : patterns)
            if (p == QStringLiteral("*.*"))
                p = QStringLiteral("*");
        out << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

namespace {

// A folder that is no longer there, or none, gives the working folder: the
// one the program was started in, or that of the last file chosen.
QString StartFolder(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath();
}

} // namespace

TFileDialogResult ExecuteFileDialog(const TFileDialogSpec& asked) {
    TFileDialogSpec spec = asked;
    spec.initialDir = StartFolder(asked.initialDir);
    TFileDialogResult r;
    if (FileDialogHook) {
        r = FileDialogHook(spec);
    } else {
        QFileDialog d(Form1, spec.title, spec.initialDir);
        d.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        d.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // Qt's option is the negative one, hence the reversal.
        d.setOption(QFileDialog::DontConfirmOverwrite, !spec.overwritePrompt);
        d.setOption(QFileDialog::DontUseNativeDialog, spec.oldStyle);
        const QStringList filters = DialogNameFilters(spec.filter);
        d.setNameFilters(filters);
        if (spec.filterIndex >= 1 && spec.filterIndex <= filters.size())
            d.selectNameFilter(filters[spec.filterIndex - 1]);
        d.setDefaultSuffix(spec.defaultExt);
        // Patterns are no file name and must not be preselected.
        if (!spec.fileName.isEmpty() && !spec.fileName.contains(QLatin1Char('*')))
            d.selectFile(spec.fileName);
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) {
            r.ok = true;
            r.fileName = d.selectedFiles().first();
            // An unknown filter gives -1 + 1 = 0, which the next test turns into 1.
            r.filterIndex = int(filters.indexOf(d.selectedNameFilter())) + 1;
            if (r.filterIndex < 1)
                r.filterIndex = 1;
        }
    }
    // Applies to the hook's answers as well.
    if (r.ok && !r.fileName.isEmpty())
        QDir::setCurrent(QFileInfo(r.fileName).absolutePath());
    return r;
}

std::string ModelFileName(const QString& name) { return QFile::encodeName(name).toStdString(); }

QString ShownFileName(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

std::string CurrentDirectory() {
    std::string d = ModelFileName(QDir::currentPath());
    if (d.empty() || d.back() != '/')
        d += '/';
    return d;
}

} // namespace krv
