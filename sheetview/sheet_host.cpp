#include "sheetview/sheet_host.h"

#include <memory>
#include <vector>

#include "engine/disk_path.h"
#include "platform/text.h"

namespace krv {

namespace {

// Handle h is entry h - 1; freed entries stay empty so handles are never reused.
std::vector<std::unique_ptr<QImage>> Bitmaps;

} // namespace

const QImage* BitmapImage(TBitmapHandle bitmap) {
    if (bitmap == 0 || bitmap > Bitmaps.size()) return nullptr;
    return Bitmaps[bitmap - 1].get();
}

TBitmapHandle TSheetHost::LoadBitmapFile(const std::string& fileName) {
    auto image = std::make_unique<QImage>(ToQString(DiskPath(fileName)));
    if (image->isNull()) return 0;
    Bitmaps.push_back(std::move(image));
    return TBitmapHandle(Bitmaps.size());
}

void TSheetHost::FreeBitmap(TBitmapHandle bitmap) {
    if (bitmap != 0 && bitmap <= Bitmaps.size()) Bitmaps[bitmap - 1].reset();
}

} // namespace krv
