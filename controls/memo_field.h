#pragma once
// The program's plain-text field. Pasted and dropped data go in as plain
// text read from the data's own text: the toolkit's paste crashes on data
// that offers no format at all, which is what the X clipboard offers once
// the program that copied has gone.
#include <QPlainTextEdit>

namespace krv {

class TMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace krv
