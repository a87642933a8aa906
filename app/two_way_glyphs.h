#pragma once
// The pictures of the bars' two-way buttons: three images side by side
// (released, first half pressed, second half pressed), each showing the two
// halves' marks, the pressed half on a darker face.
#include <QImage>
#include <QString>

#include "controls/two_way_button.h"

namespace krv {

QImage TwoWayGlyph(Tspmode mode, const QString& first, const QString& second);

} // namespace krv
