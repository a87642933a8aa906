#include "engine/functions/engine_start.h"

#include "engine/values/char_sets.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/recalc.h"

namespace krv {

void InitEngine() {
    FillOpHandlers();
    BuildCharSets();
    RecalcAfterRefCut = &RecalcFromCell;
}

} // namespace krv
