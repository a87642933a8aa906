#pragma once
// What the engine's fuzz targets share: an engine with one empty document,
// and a way to stop with the input that broke a round trip.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/store/cell_store.h"
#include "engine/files/doc_globals.h"
#include "engine/functions/engine_start.h"
#include "engine/formula/evaluator.h"
#include "engine/store/memory_pool.h"
#include "engine/formula/recalc.h"
#include "engine/files/settings_file.h"

namespace krv::fuzz {

inline void InitEngineOnce() {
    InitDefaults();
    InitPool();
    InitEngine();
}

// A fresh current document; the previous one is released.
inline void FreshDocument(int rowsPerPage = 8192) {
    FreeAllSheetDocs();
    int d = 0;
    OpenSheetDoc("FUZZ.WKS", d);
    MakeDocCurrent(d);
    InitWorksheetDefaults();
    ActiveSettings.rowsPerPage = int16_t(rowsPerPage);
    CalcError = 0;
}

[[noreturn]] inline void Broken(const char* what, const std::string& a, const std::string& b) {
    std::fprintf(stderr, "%s\n  first:  [%s]\n  second: [%s]\n", what, a.c_str(), b.c_str());
    std::abort();
}

} // namespace krv::fuzz
