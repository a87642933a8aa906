/*
 * Inserts pasted or dropped data as plain text; a null source, or one without text, inserts
 * nothing.
 */
#include "controls/memo_field.h"

#include <QMimeData>

namespace krv {

bool TMemo::canInsertFromMimeData(const QMimeData* source) const { return source && source->hasText(); }

void TMemo::insertFromMimeData(const QMimeData* source) {
    const QString text = canInsertFromMimeData(source) ? source->text() : QString();
    if (!text.isEmpty())
        insertPlainText(text);
}

} // namespace krv
