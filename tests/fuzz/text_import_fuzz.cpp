// Feeds arbitrary bytes to the text importer as labels and as values, then
// exports what was entered as quoted text: none of it may crash, hang or
// touch memory it does not own.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/text_exchange/text_export.h"
#include "data/text_exchange/text_import.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    krv::fuzz::InitEngineOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace krv;
    fuzz::FreshDocument();
    for (int mode : {ImportLabels, ImportValues}) {
        TRecordInput in(data, size);
        // Labels from the top; values near the sheet's end, to wrap and run out of columns.
        ImportTextStream(in, mode, mode == ImportLabels ? 0 : 8150, mode == ImportLabels ? 0 : 253);
    }
    std::vector<uint8_t> out;
    TRecordOutput o(out);
    ExportDelimitedStream(o, ExportQuoted, TRangeRec{0, 0, 1, int16_t(LastRow)});
    ExportDelimitedStream(o, ExportQuoted, TRangeRec{250, 8100, 255, 8191});
    return 0;
}
