// Feeds arbitrary bytes to the dBase reader as a table, whole and from a
// start record, then writes what was read as a table again: none of it may
// crash, hang or touch memory it does not own.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/dbase/dbf_reader.h"
#include "data/dbase/dbf_writer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    krv::fuzz::InitEngineOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace krv;
    fuzz::FreshDocument();
    {
        TRecordInput in(data, size);
        DbfImportStream(in, size, 0, 0, 0, -1);
    }
    {
        TRecordInput in(data, size);
        DbfImportStream(in, size, 100, 3, size > 0 ? data[0] : 0, size > 1 ? data[1] : 0);
    }
    std::vector<uint8_t> out;
    TRecordOutput o(out);
    DbfExportStream(o, TRangeRec{0, 0, int16_t(LastCol), int16_t(LastRow)});
    return 0;
}
