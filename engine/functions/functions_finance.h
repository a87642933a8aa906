#pragma once
// Annuity, loan, growth and depreciation @functions. Rates are per period,
// as fractions.

namespace krv {

// Puts the handlers of this family into OpHandlers.
void InstallFinanceFunctions();

} // namespace krv

// The rows of this family, row(opcode, name, argument class, handler): the
// catalogue takes the first three, the installer above the handlers.
#define KRV_FINANCE_FUNCTIONS(row) \
    row(56, "PMT", ClassFunc3, Annuity) \
    row(57, "PV", ClassFunc3, Annuity) \
    row(58, "FV", ClassFunc3, Annuity) \
    row(86, "NPV", ClassFunc2, Npv) \
    row(89, "IRR", ClassFunc2, Irr) \
    row(116, "RATE", ClassFunc3, Rate) \
    row(117, "TERM", ClassFunc3, Term) \
    row(118, "CTERM", ClassFunc3, Cterm) \
    row(119, "SLN", ClassFunc3, Sln) \
    row(120, "SYD", ClassFunc4, Syd) \
    row(121, "DDB", ClassFunc4, Ddb) \
    row(153, "BAL", ClassFunc4, Loan) \
    row(154, "ACI", ClassFunc4, Loan) \
    row(155, "PMTP", ClassFunc4, Loan)
