/*
 * Builds a fixed-size form for a toolbar button's name, hint, macro text and picture, which ends
 * with result 1 once the entries pass CheckToolbarDefinition, or 2 on Cancel. A new picture goes
 * through SetGlyph, which keeps glyph_ and the label in step, whether it comes from a file, the
 * blank button or the constructor. Problems appear in the Message line and leave the form open.
 */
#include "controls/macro_button_dialog.h"

#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <algorithm>

#include "controls/dialog_buttons.h"
#include "controls/memo_field.h"
#include "platform/regular_file.h"
#include "platform/text.h"

namespace krv {

namespace {

QFrame* Separator(QWidget* parent, int x, int y, int w) {
    auto* f = new QFrame(parent);
    f->setGeometry(x, y, w, 2);
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, ToQColor(clNavy));
    f->setPalette(p);
    return f;
}

} // namespace

TBardlg::TBardlg(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Define Button"));
    setFixedSize(299, 243);
    auto label = [this](const char* text, int y, QWidget* buddy) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setGeometry(8, y, 50, 20);
        l->setBuddy(buddy);
    };
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(60, 10, 120, 22);
    Edit2 = new QLineEdit(this);
    Edit2->setGeometry(60, 40, 228, 22);
    Memo1 = new TMemo(this);
    Memo1->setGeometry(60, 74, 228, 82);
    label("&Name:", 10, Edit1);
    label("&Hint:", 40, Edit2);
    label("&Macro:", 74, Memo1);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(230, 6, 29, 29);
    Image1 = new QLabel(panel);
    Image1->setGeometry(2, 2, 25, 25);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->installEventFilter(this);
    Separator(this, 8, 66, 283);
    Separator(this, 8, 184, 283);
    Message = new QLabel(this);
    Message->setGeometry(8, 158, 283, 26);
    Message->setWordWrap(true);
    QPalette mp = Message->palette();
    mp.setColor(QPalette::WindowText, ToQColor(clMaroon));
    Message->setPalette(mp);
    OkButton = DialogButton(this, "&Ok", [this] { OkClick(); });
    CancelButton = DialogButton(this, "&Cancel", [this] { done(2); });
    BlankButton = DialogButton(this, "&Blank Glyph", [this] { BlankGlyphClick(); });
    ResetButton = DialogButton(this, "&Reset", [this] { ResetClick(); });
    // Each button as wide as its caption needs, the row spread from edge to edge.
    QPushButton* row[] = {OkButton, CancelButton, BlankButton, ResetButton};
    int widths[4], total = 0;
    for (int i = 0; i < 4; ++i) {
        // The '&' is not drawn, so it is left out of the measure. A caption 60 pixels wide gives a
        // button of 80, one of 20 the minimum of 52.
        const QString shown = row[i]->text().remove(QLatin1Char('&'));
        widths[i] = std::max(52, row[i]->fontMetrics().horizontalAdvance(shown) + 20);
        total += widths[i];
    }
    // 283 is the width between the 8-pixel margins; four buttons of 52 leave (283 - 208) / 3 = 25
    // between them.
    const int gap = std::max(2, (283 - total) / 3);
    for (int i = 0, x = 8; i < 4; x += widths[i] + gap, ++i)
        row[i]->setGeometry(x, 196, widths[i], 26);
    OkButton->setDefault(true);
    glyph_ = QImage(tbarmenu::GlyphSize, tbarmenu::GlyphSize, QImage::Format_RGB32);
    glyph_.fill(ToQColor(clBtnFace));
    SetGlyph(glyph_);
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

// The conversion matters to BlankGlyphClick: setPixel takes a colour value in an RGB32 image, but
// a table index in one with a palette.
void TBardlg::SetGlyph(const QImage& g) {
    glyph_ = g.convertToFormat(QImage::Format_RGB32);
    Image1->setPixmap(QPixmap::fromImage(glyph_));
}

// Joins the memo's lines with nothing between them: "ab" and "cd" on two lines give the macro
// "abcd". The picture is not filled in here.
TToolbarItem TBardlg::Definition() const {
    TToolbarItem it;
    it.Name = FromQString(Edit1->text());
    it.Hint = FromQString(Edit2->text());
    for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next())
        it.Macro += FromQString(b.text());
    return it;
}

void TBardlg::OkClick() {
    const std::string why = CheckToolbarDefinition(Definition());
    if (!why.empty()) {
        Message->setText(ToQString(why));
        return;
    }
    done(1);
}

// Blanks up to 20 x 20 pixels from the top left corner; std::min keeps setPixel inside a smaller
// picture, such as one of 16 x 16.
void TBardlg::BlankGlyphClick() {
    QImage g = glyph_;
    for (int y = 0; y < std::min(20, g.height()); ++y)
        for (int x = 0; x < std::min(20, g.width()); ++x)
            g.setPixel(x, y, ToQColor(clBtnFace).rgb());
    SetGlyph(g);
}

void TBardlg::ResetClick() {
    BlankGlyphClick();
    Edit1->clear();
    Edit2->clear();
    Memo1->clear();
    Message->clear();
}

// A missing file returns false and leaves Message as it was; one that cannot be opened or decoded
// also puts the reason there. In each of these cases the old picture stays.
bool TBardlg::LoadGlyphFile(const QString& path) {
    if (!QFile::exists(path))
        return false;
    QFile file;
    if (!OpenRegularFile(QFile::encodeName(path).toStdString(), file)) {
        Message->setText(QStringLiteral("Cannot read %1: it is not a readable regular file").arg(path));
        return false;
    }
    QImageReader reader(&file);
    const QImage img = reader.read();
    if (img.isNull()) {
        // Both values go in one arg call, so a "%2" within the path is not taken for a
        // placeholder.
        Message->setText(QStringLiteral("Cannot read %1: %2").arg(path, reader.errorString()));
        return false;
    }
    SetGlyph(img);
    Message->clear();
    return true;
}

// A hook that supplies the path; while it is unset, or when it returns an empty path, a click on
// the picture changes nothing.
std::function<QString(QWidget* owner)> ChooseGlyphFile;

void TBardlg::ImageClick() {
    const QString path = ChooseGlyphFile ? ChooseGlyphFile(this) : QString();
    if (!path.isEmpty())
        LoadGlyphFile(path);
}

// QLabel has no clicked signal, so the release of a mouse button on the picture stands for a
// click.
bool TBardlg::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Image1 && e->type() == QEvent::MouseButtonRelease) {
        ImageClick();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace krv
