/*
 * Builds a frameless 360 x 180 panel that stays above other windows, with one paint control
 * covering its face and one button laid over it. The control redraws the frame, the titles and the
 * version line whenever it is painted. What a press of the button does depends on SplashDone,
 * which other code shares.
 */
#include "app/startup_panel.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "controls/dialog_buttons.h"
#include "engine/values/text_routines.h"

namespace krv {

uint8_t SplashDone = 0;

namespace {

constexpr TColor clEdgeGray = RGBColor(128, 128, 128);

TFont PointFont(const char* name, int points, bool bold) {
    TFont f;
    f.name = QString::fromLatin1(name);
    // Adding 36, half of 72, rounds to the nearest pixel: 7 points give (672 + 36) / 72 = 9,
    // stored as -9.
    f.height = -(points * 96 + 36) / 72;
    f.weight = bold ? 700 : 400;
    return f;
}

} // namespace

void TOpenupPaint::Paint(TCanvas& c) {
    const TRect r = ClientRect();
    c.FillRect(r, clBtnFace);
    c.SetPen({clBlack});
    c.SetBrush(TBrush::Clear());
    c.Rectangle(r);
    // Three nested raised edges, 2, 4 and 6 pixels in: white on the left and top, grey on the
    // bottom and right.
    for (int ring = 1; ring <= 3; ++ring) {
        const TRect b = r.Inflated(-2 * ring, -2 * ring);
        c.SetPen({clWhite});
        c.Line(b.left, b.bottom - 1, b.left, b.top);
        c.Line(b.left, b.top, b.right - 1, b.top);
        c.SetPen({clEdgeGray});
        c.Line(b.left, b.bottom - 1, b.right - 1, b.bottom - 1);
        c.Line(b.right - 1, b.bottom - 1, b.right - 1, b.top - 1);
    }
    c.SetBkMode(TBkMode::Transparent);
    c.SetTextAlign(TA_LEFT | TA_TOP);
    c.SetFont(PointFont("Arial", 24, true));
    c.SetTextColor(clRed);
    c.TextOut(8, 2, QStringLiteral("KORVEL"));
    c.SetFont(PointFont("Arial", 20, true));
    c.TextOut(8, 33, QStringLiteral("for Win95/NT"));
    c.SetFont(PointFont("Ms Sans Serif", 7, false));
    c.SetTextColor(clBlack);
    std::string version;
    VersionText(version);
    const QString notice = QStringLiteral("Version %1. A keyboard spreadsheet: / for the menus, F1 for help.")
                               .arg(QString::fromLatin1(version.c_str()));
    // Measured once the 7-point font is set, because the width depends on the current font.
    const int w = c.TextWidth(notice);
    c.TextOut((r.Width() - w) / 2, r.bottom - 18 - c.TextHeight(), notice);
}

Topenup::Topenup(QWidget* owner) : QDialog(owner, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog) {
    setObjectName(QStringLiteral("openup"));
    setFixedSize(360, 180);
    PaintBox1 = new TOpenupPaint(this);
    PaintBox1->setGeometry(0, 0, 360, 180);
    Button1 = DialogButton(this, "&Start KORVEL", [this] { Button1Click(); });
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(360 - 112, 180 - 34 - 30, 100, 26);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

// With SplashDone still 0 a press only sets the flag and leaves the panel open; once the flag is
// set, a press closes the panel.
void Topenup::Button1Click() {
    if (SplashDone)
        close();
    SplashDone = 1;
}

} // namespace krv
