#pragma once
// "Define Button": edits a macro toolbar button's name, hint, macro and
// glyph. Ok refuses a definition the toolbar file cannot hold and says why.
#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>

#include "controls/macro_toolbar.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace krv {

// Asks for the glyph's bitmap file; empty when cancelled. The program sets it
// to its own file dialog, which finds the name as every file dialog does.
extern std::function<QString(QWidget* owner)> ChooseGlyphFile;

class TBardlg : public QDialog {
public:
    explicit TBardlg(QWidget* owner = nullptr);

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPlainTextEdit* Memo1;
    QLabel* Image1;
    QPushButton *OkButton, *CancelButton, *BlankButton, *ResetButton;
    // Where a refusal is explained.
    QLabel* Message;

    const QImage& Glyph() const { return glyph_; }
    void SetGlyph(const QImage& g);
    // Name, hint and the memo's lines joined with nothing between them.
    TToolbarItem Definition() const;

    void OkClick();
    void BlankGlyphClick();
    void ResetClick();
    // Asks for a bitmap file and loads it into the glyph.
    void ImageClick();
    bool LoadGlyphFile(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QImage glyph_;
};

} // namespace krv
