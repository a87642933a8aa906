// One save, for the tests that kill a save part-way:
//   save_step wks FILE N   saves a sheet whose A1 holds N as FILE;
//   save_step ini DIR N    writes the settings file of the program folder DIR
//                          with the font size N.
// Exits 0 when the save succeeded.
#include <cstdlib>
#include <string>

#include "data/file_ops.h"
#include "data/window_records.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/files/settings_file.h"
#include "engine/formula/link_cache.h"
#include "engine/store/cell_store.h"
#include "engine/store/memory_pool.h"
#include "engine/sheet/cell_entry.h"

int main(int argc, char** argv) {
    using namespace krv;
    if (argc != 4) return 2;
    const std::string kind = argv[1], where = argv[2], value = argv[3];
    if (kind == "ini") {
        ::setenv("KRV_HOME", where.c_str(), 1);
        InitDefaults();
        DefaultFontSize = std::atoi(value.c_str());
        return WriteIniFile().empty() ? 0 : 1;
    }
    if (kind != "wks") return 2;
    InitDefaults();
    InitPool();
    InitEngine();
    InstallLinkFunctions();
    InitWorksheetFiles();
    TStoredWindowRecords records;
    SetWorksheetWindowRecords(&records);
    int doc = 0;
    if (!OpenSheetDoc("SHEET1.WKS", doc)) return 1;
    MakeDocCurrent(doc);
    InitWorksheetDefaults();
    // The same bytes from every run.
    ActiveSettings.createdTime = 0.5;
    ActiveSettings.createdDate = 36000;
    PutCellText(value, 0, 0);
    return WriteWorksheetFile(where, false, TRangeRec{}) ? 0 : 1;
}
