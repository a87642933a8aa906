#pragma once
// The prompt line: a question on the left and an answer field on the right,
// either a one-line edit or an editable list of choices, with accept and
// cancel buttons at the right end. It only collects the answer; its host
// shows it, reads Text and hides it again from Onaccept and Oncancel.
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/control.h"

class QComboBox;
class QLineEdit;

namespace krv {

class Tprompt;
using TPromptNotify = std::function<void(Tprompt& sender)>;

enum class TBevelCut { None, Lowered, Raised };

// A flat button with a glyph that never takes the focus, so clicking it
// leaves the answer field focused.
class TPromptButton : public TCustomControl {
public:
    TPromptButton(const QImage& glyph, QWidget* parent);
    bool Down() const { return down_; }
    std::function<void()> OnClick;

protected:
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton b, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton b, TShiftState shift, int x, int y) override;

private:
    void SetDown(bool on);
    QImage glyph_;
    bool pressed_ = false; // the left button went down on us
    bool down_ = false;    // drawn sunken
};

class Tprompt : public TCustomControl {
public:
    static constexpr int MaxCaption = 40;
    static constexpr int MaxText = 255;
    static constexpr int AnswerWidth = 128;

    explicit Tprompt(QWidget* owner = nullptr);
    ~Tprompt() override;

    // The glyphs of bitmaps 141 (check mark) and 142 (cross), 16 x 16, with
    // GlyphKey as their transparent colour.
    static const QImage& Glyph(int id);
    static constexpr TColor GlyphKey = clFuchsia;

    // The question; cut to 40 characters, shown at the next paint.
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& s);
    // The answer in the control now shown: the edit when Mode, else the list.
    std::string Text() const;
    void SetText(const std::string& s);
    // True: answer by typing; False: from the list of Items.
    bool Mode() const { return mode_; }
    void SetMode(bool on);
    std::vector<std::string> Items() const;
    void SetItems(const std::vector<std::string>& items);

    TColor Ecolor() const { return ecolor_; }
    void SetEcolor(TColor c);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TBevelCut Bevelouter() const { return bevelOuter_; }
    void SetBevelouter(TBevelCut b);
    // The question's font and colour; the answer controls take the font in black.
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& f);
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor c);

    // Gives the shown answer control the focus with its text selected, so
    // that a typed character replaces the offered answer.
    void FocusAnswer();

    QLineEdit* AnswerEdit() const { return edit_; }
    QComboBox* AnswerList() const { return combo_; }
    TPromptButton* AcceptButton() const { return accept_; }
    TPromptButton* CancelButton() const { return cancel_; }

    TPromptNotify Onaccept;
    TPromptNotify Oncancel;

protected:
    void Paint(TCanvas& canvas) override;
    void Resized() override;
    // A window that becomes visible paints itself afresh, new question included.
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void LayoutChildren();
    void AnswerKeyPress(char& key);
    void ApplyChildLook();
    void FireAccept();
    void FireCancel();

    std::string caption_;
    bool mode_ = false;
    TColor ecolor_ = clWhite;
    TColor color_ = clBlue;
    TBevelCut bevelOuter_ = TBevelCut::None;
    TFont font_;
    TColor fontColor_ = clBlack;
    bool autoSelect_ = false;

    QLineEdit* edit_;
    QComboBox* combo_;
    TPromptButton* accept_;
    TPromptButton* cancel_;
};

} // namespace krv
