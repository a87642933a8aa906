/*
 * Gathers facts about the program, the active sheet and the memory pool as text and shows them in
 * a modal dialog. SystemFacts returns them in a map keyed by caption, and the constructor makes a
 * label for each caption in Groups and files it under the same key. Each show collects the facts
 * afresh and matches the two by key, so a caption must be spelt alike in both places.
 */
#include "dialogs/system_info_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include "dialogkit/dialog_kit.h"
#include "engine/values/addresses.h"
#include "engine/store/cell_store.h"
#include "engine/store/memory_pool.h"
#include "engine/values/text_routines.h"
#include "platform/text.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

struct TGroup {
    const char* title;
    // Also the keys of values_, so a caption must be unique across the groups; a repeated one
    // would replace the earlier label in the map.
    std::initializer_list<const char*> captions;
};
// The captions' rows; the sheet's "Used:" is known as "Sheet Used:".
const TGroup Groups[] = {
    {"Directories", {"Exe:", "Data:"}},
    {"System", {"Version:", "Cmdline:", "Processor:"}},
    {"Active Worksheet", {"Range:", "Sheet Used:", "Name:"}},
    {"- Memory -", {"Used:", "Total:", "Free:"}},
};

// Rounds down to whole kilobytes: 2047 bytes give "1 kb".
std::string Kb(uint64_t bytes) { return std::to_string(bytes / 1024) + " kb"; }

} // namespace

std::map<std::string, std::string> SystemFacts() {
    std::map<std::string, std::string> f;
    QString cmdline;
    const QStringList args = QCoreApplication::arguments();
    // Starts at 1 because argument 0 is the program itself.
    for (int i = 1; i < args.size(); ++i)
        cmdline += args[i];
    f["Cmdline:"] = FromQString(cmdline);
    f["Exe:"] = FromQString(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    // The working directory at the moment of the call, not a stored setting.
    f["Data:"] = FromQString(QDir::toNativeSeparators(QDir::currentPath()));
    VersionText(f["Version:"]);
    f["Processor:"] = FromQString(QSysInfo::currentCpuArchitecture());
    const TForm2* sheet = ActiveSheet();
    if (sheet && sheet->Document()) {
        std::string last;
        CellAddrShort(LastRow, LastCol, last);
        f["Range:"] = "A1.." + last;
        f["Sheet Used:"] = std::to_string(PoolKeyBytes(sheet->Document()->poolKey)) + " bytes";
        const std::string& name = sheet->FileName();
        // Either slash ends the directory part: in "docs/plan" the last one is at 4, so the text
        // from 5, "plan", is shown.
        const size_t sep = name.find_last_of("\\/");
        f["Name:"] = FileNameText(sep == std::string::npos ? name : name.substr(sep + 1));
    } else {
        f["Range:"] = f["Sheet Used:"] = f["Name:"] = "N/A";
    }
    const uint64_t total = PoolTotal(), used = PoolUsedBytes();
    f["Used:"] = Kb(used);
    f["Total:"] = Kb(total);
    // Whole percent, rounded down, with 0 for an empty pool to avoid dividing by zero. Of 4096
    // bytes with 1024 used, 3072 are free: "3 kb 75%". The values are unsigned, so used must not
    // exceed total.
    f["Free:"] = Kb(total - used) + " " + std::to_string(total ? (total - used) * 100 / total : 0) + "%";
    return f;
}

TStatusDlg::TStatusDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("StatusDlg"));
    setWindowTitle(QStringLiteral("System Metrics"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    for (const TGroup& g : Groups) {
        auto* box = new QGroupBox(QString::fromLatin1(g.title), this);
        auto* form = new QFormLayout(box);
        for (const char* caption : g.captions) {
            auto* value = new QLabel(box);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // The row reads "Used:", but the label is filed under "Sheet Used:", apart from the
            // pool's figure.
            const std::string shown = std::string(caption) == "Sheet Used:" ? "Used:" : caption;
            form->addRow(QString::fromLatin1(shown.c_str()), value);
            values_[caption] = value;
        }
        column->addWidget(box);
    }
    QPushButton* ok = DialogButton(this, "&Ok", [this] { accept(); });
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    column->addWidget(ok, 0, Qt::AlignRight);
    // The layout's minimum size raises the zero height to what the rows need.
    resize(380, 0);
}

QLabel* TStatusDlg::Value(const std::string& caption) const {
    auto it = values_.find(caption);
    return it == values_.end() ? nullptr : it->second;
}

// A fact with no label of its caption is skipped.
void TStatusDlg::showEvent(QShowEvent* e) {
    for (const auto& [caption, text] : SystemFacts())
        if (QLabel* l = Value(caption))
            l->setText(ToQString(text));
    QDialog::showEvent(e);
}

} // namespace krv
