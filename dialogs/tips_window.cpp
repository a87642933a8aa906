/*
 * Shows one tip at a time from a text file named after the program, in a modal dialog. The file
 * starts with a count; each tip then opens with a title line marked "!" and runs to the next such
 * line. ReadTip parses the file from the top on every call and keeps nothing, while TipShow uses
 * it to refresh the count, pick a tip and fill the list. Next moves on from the number TipShow
 * stored last.
 */
#include "dialogs/tips_window.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "dialogkit/dialog_kit.h"
#include "engine/files/settings_file.h"
#include "platform/text.h"

namespace krv {

namespace {

constexpr int ListMargin = 24;

// Painted in code, so the picture needs no image file: a yellow disc on a grey base with two lines
// across it.
QPixmap TipPicture() {
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 255, 128));
    p.drawEllipse(QRectF(8, 2, 24, 24));
    p.setBrush(QColor(160, 160, 160));
    p.drawRect(QRectF(14, 26, 12, 9));
    p.drawLine(QPointF(14, 29), QPointF(26, 29));
    p.drawLine(QPointF(14, 32), QPointF(26, 32));
    return pm;
}

} // namespace

std::string TipsFileName() { return ExeDir + ExeStem + ".TPS"; }

bool TipsFileReadable(const std::string& file) {
    std::error_code ec;
    // With the error code overload a missing or unreachable file gives false instead of an
    // exception.
    return std::filesystem::is_regular_file(file, ec);
}

// Returns true when the file could be read, even if it has no tip n; tip.found tells that. Tips
// count from 1, so n = 0 matches no title and yields just the count.
bool ReadTip(const std::string& file, int n, TTip& tip) {
    tip = TTip{};
    if (!TipsFileReadable(file))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    auto next = [&in](std::string& line) {
        if (!std::getline(in, line))
            return false;
        // Binary mode can leave the carriage return of a CRLF line in place; dropping it makes
        // both line endings read alike.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    };
    std::string line;
    if (next(line)) {
        const size_t start = line.find_first_not_of(' ');
        size_t digits = start == std::string::npos ? 0 : start;
        // At most six digits are taken, so stoi cannot overflow. Blanks around the number are
        // allowed: "  12 " gives 12. Anything else left on the line, as in "12a" or a seventh
        // digit, makes the count 0.
        while (digits < line.size() && digits - start < 6 && line[digits] >= '0' && line[digits] <= '9')
            ++digits;
        const bool number = start != std::string::npos && digits > start &&
                            line.find_first_not_of(' ', digits) == std::string::npos;
        tip.count = number ? std::stoi(line.substr(start, digits - start)) : 0;
    }
    int seen = 0;
    while (next(line)) {
        // Empty lines are dropped, inside a tip too; a line holding a blank is kept and shows as a
        // blank row.
        if (line.empty())
            continue;
        if (line[0] == '!') {
            // The title after the wanted tip ends it, so the rest of the file is not read.
            if (tip.found)
                break;
            if (++seen == n) {
                tip.found = true;
                tip.title = line.substr(1);
            }
        } else if (tip.found) {
            tip.body.push_back(line);
        }
    }
    return true;
}

TTipform::TTipform(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Tipform"));
    setWindowTitle(QStringLiteral("  KORVEL for Windows 95  "));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setPixmap(TipPicture());
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    head->addWidget(Image1);
    head->addWidget(Label1, 1);
    head->addWidget(Label2);
    column->addLayout(head);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFrameShape(QFrame::NoFrame);
    ListBox1->setStyleSheet(QStringLiteral("QListWidget { background: white; color: black; }"));
    ListBox1->setSelectionMode(QAbstractItemView::NoSelection);
    ListBox1->setFocusPolicy(Qt::NoFocus);
    ListBox1->setFixedSize(360, 140);
    column->addWidget(ListBox1);
    auto* foot = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("&Show Tips at Startup"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Button2 = DialogButton(this, "&Next >>", [this] { Button2Click(); });
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = DialogButton(this, "&Ok", [this] { accept(); });
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    foot->addWidget(CheckBox1, 1);
    foot->addWidget(Button2);
    foot->addWidget(Button1);
    column->addLayout(foot);
    // Takes effect at the click, so the choice holds however the window is closed.
    connect(CheckBox1, &QCheckBox::toggled, this, [](bool on) { ShowTips = on; });
}

void TTipform::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // If this changes the box, toggled fires, but it only writes ShowTips back to itself.
    CheckBox1->setChecked(ShowTips);
    TipShow(-1);
}

void TTipform::TipShow(int n) {
    ListBox1->clear();
    TTip tip;
    // Tip 0 asks for the count alone, which is needed before a random tip can be drawn. If the
    // read fails, the former TipCount stays.
    const bool read = ReadTip(TipsFileName(), 0, tip);
    if (read)
        TipCount = tip.count;
    if (n == -1)
        n = TipCount > 0 ? int(QRandomGenerator::global()->bounded(TipCount)) : 0;
    if (n == 0)
        n = 1;
    CurrentTip = n;
    Label2->setText(QStringLiteral("p %1").arg(n));
    if (!read || !ReadTip(TipsFileName(), n, tip) || !tip.found)
        return;
    Label1->setText(ToQString(tip.title));
    for (const std::string& line : tip.body)
        TipAddWrapped(line);
    ListBox1->scrollToTop();
}

void TTipform::TipAddWrapped(const std::string& line) {
    const QFontMetrics fm(ListBox1->font());
    // The blank put before each row is not measured with the text, so it has to fit into
    // ListMargin.
    const int room = ListBox1->width() - ListMargin;
    QString current;
    // A word wider than the list stands on a line of its own.
    for (const QString& word : ToQString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        // A row is sent out only when the next word would overfill it: if "one two" fits and "one
        // two three" does not, "one two" is added and "three" begins the next row.
        if (!current.isEmpty() && fm.horizontalAdvance(longer) > room) {
            ListBox1->addItem(QLatin1Char(' ') + current);
            current = word;
        } else {
            current = longer;
        }
    }
    // Adds the last row, which the loop leaves pending; for a line of blanks this is the only row.
    ListBox1->addItem(QLatin1Char(' ') + current);
}

// Wraps round at the end: with 5 tips, 3 leads to 4 and 5 leads to 1. With a count of 0 it stays
// at tip 1.
void TTipform::Button2Click() { TipShow(CurrentTip >= TipCount ? 1 : CurrentTip + 1); }

void ShowTipsFile(QWidget* owner) {
    // Without the file no window opens at all.
    if (!TipsFileReadable(TipsFileName()))
        return;
    TTipform form(owner);
    form.exec();
}

} // namespace krv
