#pragma once
// Annuity, loan, growth and depreciation @functions. Rates are per period,
// as fractions.

namespace krv {

// Puts the handlers of this family into OpHandlers.
void InstallFinanceFunctions();

} // namespace krv
