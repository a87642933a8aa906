/*
 * Answers what the engine asks about the worksheet on screen by passing each question to the
 * active grid or form, with a neutral answer when no sheet is open. Pictures are loaded into a
 * table private to this code, and BitmapImage gives them out by handle. Clipboard requests go
 * straight on to the platform layer.
 */
#include "sheetview/sheet_host.h"

#include <QFile>
#include <QImageReader>

#include <memory>
#include <vector>

#include "engine/store/little_endian.h"
#include "engine/store/cell_store.h"
#include "engine/files/disk_path.h"
#include "engine/values/addresses.h"
#include "platform/clipboard.h"
#include "platform/regular_file.h"
#include "platform/text.h"
#include "sheetview/grid.h"
#include "sheetview/sheet_services.h"
#include "sheetview/worksheet_window.h"

namespace krv {

namespace {

// Handle h is entry h - 1; freed entries stay empty so handles are never reused.
std::vector<std::unique_ptr<QImage>> Bitmaps;

} // namespace

const QImage* BitmapImage(TBitmapHandle bitmap) {
    // Handle 0 means no picture and must be turned away before the subtraction below.
    if (bitmap == 0 || bitmap > Bitmaps.size()) return nullptr;
    // The table holds pointers, so loading more pictures does not move this image; it lasts until
    // FreeBitmap is called for its handle.
    return Bitmaps[bitmap - 1].get();
}

TBitmapHandle TSheetHost::LoadBitmapFile(const std::string& fileName) {
    // A picture label may name a FIFO or a device: only a regular file is read.
    QFile file;
    if (!OpenRegularFile(QFile::encodeName(ToQString(DiskPath(fileName))).toStdString(), file)) return 0;
    // The reader gets the file already opened, so what is decoded is the file that passed the
    // check.
    auto image = std::make_unique<QImage>(QImageReader(&file).read());
    if (image->isNull()) return 0;
    Bitmaps.push_back(std::move(image));
    // Taken after the push: the first picture gets handle 1, and 0 stays free to report failure.
    return TBitmapHandle(Bitmaps.size());
}

void TSheetHost::FreeBitmap(TBitmapHandle bitmap) {
    if (bitmap != 0 && bitmap <= Bitmaps.size()) Bitmaps[bitmap - 1].reset();
}

TRangeRec TSheetHost::GetSelection() {
    TGrid* g = ActiveGrid();
    return g ? g->GetSelection() : TRangeRec{};
}

void TSheetHost::GetCursor(int& row, int& col) {
    // Set first, so that without an active grid the caller gets row 0, column 0.
    row = col = 0;
    if (TGrid* g = ActiveGrid()) g->GetCursor(row, col);
}

void TSheetHost::SheetModified() {
    if (TForm2* f = ActiveSheet()) f->SetModified();
}

std::string TSheetHost::ActiveCaption() {
    TForm2* f = ActiveSheet();
    return f ? f->Caption() : std::string();
}

void TSheetHost::SheetSizesChanged() {
    // The current document's stored sizes changed under the panes that show them.
    for (TForm2* f : SheetWindows()) {
        if (!f->IsCurrentDoc()) continue;
        for (TGrid* g : {f->Grid1, f->Grid2}) {
            // Both headers are marked before the refresh, so that it finds them already out of
            // date.
            g->ColHeader()->Sizes()->stale = true;
            g->RowHeader()->Sizes()->stale = true;
            g->Refresh();
        }
    }
}

int TSheetHost::ColumnWidthChars(int col) {
    const TColSizes* sizes = CurColSizes();
    // The column is checked before it is used as an index. A column without a stored width takes
    // the default one, a little-endian word in the first layout record.
    if (!sizes || col < 0 || col >= MaxCols || (*sizes)[size_t(col)] == DefaultSizeMark) {
        const auto& b = LayoutDefaults[0].body;
        return GetLE16(b + 6);
    }
    return (*sizes)[size_t(col)];
}

int TSheetHost::ZoomPercent() { return SheetZoom; }

int TSheetHost::SheetWindowCount() { return int(SheetWindows().size()); }

uint16_t TSheetHost::RegisterFormat(const std::string& name) { return RegisterClipboardFormat(name); }

bool TSheetHost::Put(uint16_t format, const std::string& privateBlock, const std::string& textBlock) {
    return SetClipboardBlocks({{format, privateBlock}, {CF_TEXT, textBlock}});
}

bool TSheetHost::Get(uint16_t format, std::string& bytes) { return GetClipboardBlock(format, bytes); }

bool TSheetHost::GetText(std::string& bytes, int& replaced) { return GetClipboardText(bytes, replaced); }

void TSheetHost::RefreshView() {
    TForm2* f = ActiveSheet();
    if (!f) return;
    f->RepaintPanes();
    // Brings CursorRow and CursorCol up to date for the status line call that follows.
    GetCursorCell();
    SheetServices().UpdateStatusLine(CursorRow, CursorCol);
}

} // namespace krv
