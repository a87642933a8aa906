// The controls of the bars built from the command table: speed buttons with
// the program's own glyphs, two-way buttons, and the format bar's boxes.
#include <QImage>
#include <QLayout>
#include <algorithm>
#include <iterator>

#include "app/commands/command_table.h"
#include "app/main_window.h"
#include "app/two_way_glyphs.h"

namespace krv {

namespace {

// A button's glyph from the resources, and its greyed twin for a disabled
// button; null images for a button that has none.
struct TButtonFace {
    // Either both images are null or both are ARGB32 of one size, since the greyed one starts as a
    // copy of the other.
    QImage normal, greyed;
};

// Builds the resource path from the component name, so "spcut" is read from ":/glyphs/spcut.xpm".
// A missing glyph is no error: the null face tells BuildBarControls to show the row's caption.
TButtonFace LoadFace(const char* id) {
    TButtonFace face;
    face.normal = QImage(QStringLiteral(":/glyphs/%1.xpm").arg(QLatin1String(id)));
    if (face.normal.isNull())
        return face;
    // The loop below reads a pixel as one 32-bit QRgb, which a palette image would not give it.
    face.normal = face.normal.convertToFormat(QImage::Format_ARGB32);
    face.greyed = face.normal;
    for (int y = 0; y < face.greyed.height(); ++y) {
        // The non-const scanLine detaches the shared pixels, so greying this copy leaves the
        // normal image as it was.
        auto* line = reinterpret_cast<QRgb*>(face.greyed.scanLine(y));
        for (int x = 0; x < face.greyed.width(); ++x) {
            // Squeezes the grey into the upper half of the range: black 0 becomes 128, 100 becomes
            // 178, and white 255 becomes 255. The alpha is kept below, so transparent parts stay
            // transparent.
            const int g = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return face;
}

// The halves of the two-way buttons' pictures: the first half (upper or
// left) and the second, as their handlers read them.
struct TTwoWayFace {
    const char* id;
    const char* first;
    const char* second;
};
// A two-way row added to the command table needs its entry here too, or RowOf stops the program
// while the bar is built.
constexpr TTwoWayFace TwoWayFaces[] = {{"spdbtn2", "R-", "R+"},   {"spdbtn3", "C-", "C+"},
                                       {"spdbtn4", "AZ", "ZA"},   {"spProper", "AB", "Ab"},
                                       {"spdbtn1", "A+", "A-"}};

// The widths of the format bar's boxes.
struct TBoxWidth {
    const char* id;
    int width;
};
constexpr TBoxWidth BoxWidths[] = {{"fontbox", 160}, {"Sizebox", 48}, {"Formatbox", 110},
                                   {"clrcombo1", 44}, {"clrcombo2", 44}};

// Compares the text of the names, not their pointers. A name without a row ends the program, so
// the returned reference is to a real row.
template <class Row, size_t N> const Row& RowOf(const Row (&rows)[N], const char* id) {
    const auto it = std::find_if(std::begin(rows), std::end(rows), [&](const Row& r) { return std::string_view(r.id) == id; });
    if (it == std::end(rows))
        qFatal("no face for %s", id);
    return *it;
}

void SetHint(QWidget* w, const char* hint) {
    w->setToolTip(QString::fromLatin1(hint));
    w->setStatusTip(QString::fromLatin1(hint));
}

// A choice in a format-bar box applied; the keys go back to the sheet, which
// the box took them from when it dropped its list.
void ApplyBoxChoice(TCommandContext& frame, TCommandHandler handler) {
    handler(frame);
    frame.FocusGrid();
}

} // namespace

// Makes one bar in a single pass over the command table. g is the group being filled, or null
// while the rows belong to the other bar, so a group's row must come before its buttons.
void TForm1::BuildBarControls(bool statusBar, const std::function<QWidget*(const char* id)>& makeGroup) {
    QWidget* g = nullptr;
    for (const TCommand& c : CommandTable()) {
        if (c.kind == TCommandKind::ButtonGroup) {
            g = bool(c.style & StyleStatus) == statusBar ? makeGroup(c.id) : nullptr;
            if (g)
                groups_[c.id] = g;
            continue;
        }
        // Rows of the other bar, or of a menu.
        const auto parent = groups_.find(c.parent);
        // The parent test alone would not do: groups_ may still hold groups of the bar built by an
        // earlier call. In the status bar pass g is null at "pnbar1", so "spsave" is passed over
        // even if that group is known.
        if (!g || parent == groups_.end() || parent->second != g)
            continue;
        const QString id = QString::fromLatin1(c.id);
        QWidget* made = nullptr;
        const TCommandHandler handler = c.handler;
        switch (c.kind) {
        case TCommandKind::Button: {
            const TButtonFace face = LoadFace(c.id);
            auto* b = new TSpeedButton(g, face.normal.isNull() ? QString::fromLatin1(c.caption) : QString(),
                                       QString::fromLatin1(c.hint));
            // The face is captured by value, so the images outlive this loop step. Drawing centres
            // them: a 16-pixel glyph in a 24-pixel button starts 4 pixels in.
            if (!face.normal.isNull())
                b->Glyph = [face](TCanvas& canvas, const TRect& r, bool enabled) {
                    const QImage& img = enabled ? face.normal : face.greyed;
                    canvas.Draw(r.left + (r.Width() - img.width()) / 2, r.top + (r.Height() - img.height()) / 2, img);
                };
            b->Tag = c.tag;
            b->GroupIndex = c.group;
            if (statusBar)
                b->setFixedSize(22, 22);
            if (c.style & StyleHidden)
                b->hide();
            // Holding the row by reference is sound because CommandTable keeps its rows in a
            // static vector. RunCommand sets the Tag first, which handlers shared by several
            // buttons depend on.
            b->OnClick = [this, &c](TSpeedButton&) { RunCommand(c, *this); };
            buttons_[c.id] = b;
            made = b;
            break;
        }
        case TCommandKind::TwoWay: {
            const TTwoWayFace& face = RowOf(TwoWayFaces, c.id);
            auto* b = new Tspdbtn(g);
            // The button and its picture must be given the same mode, so that the drawn halves
            // match the halves that take the click.
            const Tspmode mode = (c.style & StyleVertical) ? Tspmode::Vert : Tspmode::Horiz;
            b->SetMode(mode);
            b->SetRep(c.style & StyleRepeat);
            b->SetGlyph(TwoWayGlyph(mode, QString::fromLatin1(face.first), QString::fromLatin1(face.second)));
            b->setFixedSize(statusBar ? 22 : 24, statusBar ? 22 : 24);
            // Two-way and box handlers are called directly, not through RunCommand, so CommandTag
            // is not set for them and they must not rely on it.
            b->OnUpclick = [this, handler](Tspdbtn&) { handler(*this); };
            b->OnDnclick = [this, second = c.handler2](Tspdbtn&) { second(*this); };
            twoWays_[c.id] = b;
            made = b;
            break;
        }
        case TCommandKind::Box: {
            auto* b = new TCbox(g);
            b->SetCaption(QString::fromLatin1(c.caption));
            b->setFixedSize(RowOf(BoxWidths, c.id).width, 22);
            b->Onchange = [this, handler](TCbox&) { ApplyBoxChoice(*this, handler); };
            boxes_[c.id] = b;
            made = b;
            break;
        }
        case TCommandKind::ColourBox: {
            auto* b = new Tclrcombo(g);
            b->SetCaption(QString::fromLatin1(c.caption));
            b->setFixedSize(RowOf(BoxWidths, c.id).width, 22);
            b->Onchange = [this, handler](Tclrcombo&) { ApplyBoxChoice(*this, handler); };
            colourBoxes_[c.id] = b;
            made = b;
            break;
        }
        // This continues the loop, not just the switch, so made is never null below.
        default: continue;
        }
        made->setObjectName(id);
        // Speed buttons were given their hint in the constructor.
        if (c.kind != TCommandKind::Button)
            SetHint(made, c.hint);
        // Controls join the layout in table order; the widget from makeGroup must already have a
        // layout.
        g->layout()->addWidget(made);
    }
    // The named fields are filled after the loop, because the lookups find only controls already
    // built. The format bar returns here, since the names below belong to the other bar.
    if (statusBar) {
        Bold = Button("Bold");
        Italic = Button("Italic");
        Under = Button("Under");
        fontbox = boxes_.at("fontbox");
        Sizebox = boxes_.at("Sizebox");
        Formatbox = boxes_.at("Formatbox");
        clrcombo1 = colourBoxes_.at("clrcombo1");
        clrcombo2 = colourBoxes_.at("clrcombo2");
        spdbtn1 = twoWays_.at("spdbtn1");
        return;
    }
    // Pairs a member pointer with a component name, so one loop sets the speed button fields. A
    // new field needs its pair here and a button row of the same name.
    for (auto [field, id] :
         {std::pair{&TForm1::spsave, "spsave"}, {&TForm1::spcut, "spcut"}, {&TForm1::sppaste, "sppaste"},
          {&TForm1::spcopyo, "spcopyo"}, {&TForm1::SpERASE, "SpERASE"}, {&TForm1::SpFill, "SpFill"},
          {&TForm1::SpSum, "SpSum"}, {&TForm1::spPrt, "spPrt"}, {&TForm1::spAT, "spAT"}, {&TForm1::SpMc, "SpMc"},
          {&TForm1::SpLeft, "SpLeft"}, {&TForm1::SpCenter, "SpCenter"}, {&TForm1::SpRight, "SpRight"},
          {&TForm1::Spword, "Spword"}, {&TForm1::spbtok, "spbtok"}, {&TForm1::sPsTEP, "sPsTEP"},
          {&TForm1::spFind, "spFind"}, {&TForm1::SpLock, "SpLock"}, {&TForm1::SpMacroDo, "SpMacroDo"},
          {&TForm1::SpQgr, "SpQgr"}, {&TForm1::spopen, "spopen"}})
        this->*field = Button(id);
    spdbtn2 = twoWays_.at("spdbtn2");
    spdbtn3 = twoWays_.at("spdbtn3");
    spdbtn4 = twoWays_.at("spdbtn4");
    spProper = twoWays_.at("spProper");
}

} // namespace krv
