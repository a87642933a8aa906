/*
 * Brings the engine into a usable state by filling the dispatch table, building the character sets
 * and connecting the recalculation hook. InitEngine does all three, while FillOpHandlers can be
 * called alone to restore the table.
 */
#include "engine/functions/engine_start.h"

#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/link_cache.h"
#include "engine/formula/recalc.h"
#include "engine/functions/functions_datetime.h"
#include "engine/functions/functions_finance.h"
#include "engine/functions/functions_lookup.h"
#include "engine/functions/functions_math.h"
#include "engine/functions/functions_numeric.h"
#include "engine/functions/functions_stats.h"
#include "engine/functions/functions_text.h"
#include "engine/functions/functions_user.h"
#include "engine/functions/user_functions.h"
#include "engine/values/char_sets.h"

namespace krv {

// The installers in the order of the families' rows in the catalogue.
void FillOpHandlers() {
    // Must come first: after an installer it would wipe the handlers just entered.
    ResetOpHandlers();
    InstallMathFunctions();
    InstallStatFunctions();
    InstallFinanceFunctions();
    InstallDateTimeFunctions();
    InstallTextFunctions();
    InstallLookupFunctions();
    InstallLinkFunctions();
    InstallNumericFunctions();
    InstallUserFunctions();
    InstallEvaluatingFunctions();
}

void InitEngine() {
    FillOpHandlers();
    BuildCharSets();
    // Through this pointer a recalculation can be started without a direct call to RecalcFromCell.
    RecalcAfterRefCut = &RecalcFromCell;
}

} // namespace krv
