#pragma once
// The part of the engine's host that the worksheet windows answer: the
// active pane's cursor and selection, the stored widths of the current
// document, the zoom and the pictures of picture labels. The main window's
// host derives from it and adds the rest (message boxes, busy cursor, sound,
// printer, system facts).
#include <QImage>
#include <string>

#include "engine/host/engine_host.h"

namespace krv {

class TSheetHost : public EngineHost {
public:
    TRangeRec GetSelection() override;
    void GetCursor(int& row, int& col) override;
    void SheetModified() override;
    std::string ActiveCaption() override;
    void SheetSizesChanged() override;
    int ColumnWidthChars(int col) override;
    int ZoomPercent() override;
    TBitmapHandle LoadBitmapFile(const std::string& fileName) override;
    void FreeBitmap(TBitmapHandle bitmap) override;
    int SheetWindowCount() override;
};

// The image behind a handle of LoadBitmapFile; nullptr for none or a freed one.
const QImage* BitmapImage(TBitmapHandle bitmap);

} // namespace krv
