// Feeds arbitrary bytes to the worksheet reader in each of its modes, then
// saves, recalculates and releases what was loaded: none of it may crash,
// hang or touch memory it does not own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/file_ops.h"
#include "data/worksheet/worksheet_reader.h"
#include "data/worksheet/worksheet_writer.h"
#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/link_cache.h"
#include "engine/store/memory_pool.h"
#include "engine/formula/recalc.h"
#include "engine/files/settings_file.h"

namespace {

using namespace krv;

int NewDoc() {
    int d = 0;
    OpenSheetDoc("FUZZ.WKS", d);
    MakeDocCurrent(d);
    InitWorksheetDefaults();
    CalcError = 0;
    return d;
}

void Release(int d) {
    SheetDocs[size_t(d)].windows = 0;
    ReleaseSheetDoc(SheetDocs[size_t(d)].poolKey);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitDefaults();
    InitPool();
    InitEngine();
    InstallLinkFunctions();
    InitWorksheetFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Opened as a document, written again and recalculated.
    int d = NewDoc();
    ReadWorksheetBytes(data, size, 0, TRangeRec{0, 0, 0, 0}, "");
    std::vector<uint8_t> out;
    {
        TRecordOutput o(out);
        WriteWorksheetStream(o, false, TRangeRec{});
    }
    RecalcWorksheet();
    Release(d);

    // Merged by formulas with a source name, and by values with arithmetic.
    d = NewDoc();
    ReadWorksheetBytes(data, size, ReadMerge, TRangeRec{3, 5, 3, 5}, "NAME");
    ReadWorksheetBytes(data, size, ReadMerge | ReadValuesOnly | ReadAdd, TRangeRec{1, 1, 1, 1}, "");
    Release(d);

    // The names a merge dialog would list.
    std::vector<std::string> names;
    TRecordInput in(data, size);
    ReadStreamNames(in, names);

    LinkFiles.clear();
    CalcError = 0;
    return 0;
}
