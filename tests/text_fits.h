#pragma once
// Whether a control shows its whole text: check boxes, radio buttons and
// labels by their own size hints (a wrapping label by the height its text
// needs), push buttons by the text's width inside their frame.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

namespace krv::test {

inline QString ShownText(QString text) { return text.remove(QLatin1Char('&')); }

inline bool TextFits(const QWidget& w) {
    if (auto* l = qobject_cast<const QLabel*>(&w))
        return l->wordWrap() ? l->heightForWidth(l->width()) <= l->height() : l->sizeHint().width() <= l->width();
    if (qobject_cast<const QCheckBox*>(&w) || qobject_cast<const QRadioButton*>(&w))
        return w.sizeHint().width() <= w.width();
    if (auto* b = qobject_cast<const QPushButton*>(&w))
        return b->fontMetrics().horizontalAdvance(ShownText(b->text())) + 10 <= b->width();
    if (auto* e = qobject_cast<const QLineEdit*>(&w)) {
        const QString t = e->text().isEmpty() ? e->placeholderText() : e->text();
        return e->fontMetrics().horizontalAdvance(t) + 8 <= e->width();
    }
    return false;
}

} // namespace krv::test
