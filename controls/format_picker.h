#pragma once
// The cell-format picker: 15 format buttons and, below them, the part the
// chosen format needs (digits, date styles, time styles, fraction
// denominators or a short note). Format composes and takes a format code.
#include <QWidget>
#include <cstdint>
#include <functional>

namespace krv {

class TBmpBut;
class TPEdit;

class TWformat : public QWidget {
public:
    // Format-list items.
    enum Item {
        Fixed, Scientific, Eng, Frac, Currency, Comma, General, PlusMinus, Percent, Date, Time, Hidden, Text, Label,
        Reset
    };
    static constexpr uint8_t NoFormat = 255;

    explicit TWformat(QWidget* owner = nullptr);

    // A format code without its protection bit.
    uint8_t Format() const;
    void SetFormat(uint8_t c);
    bool Sticky() const { return sticky_; }
    void SetSticky(bool on);

    std::function<void(QWidget& sender)> Onclick;
    std::function<void(TWformat& sender)> OnEnterKey;

    TBmpBut* FormatList;
    TBmpBut* DateList;
    TBmpBut* DenomList;
    TBmpBut* TimeList;
    QWidget* DigitsGroup;
    TPEdit* Digits;
    QWidget* NoteGroup;
    QWidget* Note; // the note's label

    // The largest digits count the code of a format item can hold.
    static int MaxDigits(int item);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ClampDigits();
    void ItemClick(QWidget& sender);
    void FormatEnter();
    void EscKey();

    bool sticky_ = false;
    uint8_t remembered_ = NoFormat;
};

} // namespace krv
