#pragma once
// The part of the engine's host that the worksheet windows answer: the
// active pane's cursor and selection, the stored widths of the current
// document, the zoom and the pictures of picture labels. The main window's
// host derives from it and adds the rest (message boxes, busy cursor, sound,
// printer, system facts). It is also the range commands' way to the system
// clipboard.
#include <QImage>
#include <string>

#include "engine/host/engine_host.h"
#include "data/range_commands.h"

namespace krv {

class TSheetHost : public EngineHost, public TClipboardPort {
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

    // TClipboardPort
    uint16_t RegisterFormat(const std::string& name) override;
    bool Put(uint16_t format, const std::string& privateBlock, const std::string& textBlock) override;
    bool Get(uint16_t format, std::string& bytes) override;
    bool GetText(std::string& bytes, int& replaced) override;
    void RefreshView() override;
};

// The image behind a handle of LoadBitmapFile; nullptr for none or a freed one.
const QImage* BitmapImage(TBitmapHandle bitmap);

} // namespace krv
