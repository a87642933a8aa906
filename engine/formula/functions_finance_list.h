#pragma once
// The rows of the financial @functions, row(opcode, name, argument class,
// handler): the catalogue (function_catalogue.cpp) takes the first three,
// InstallFinanceFunctions in functions_finance.cpp the handlers. Only those
// two sources read this list, so that a new row recompiles them and no other.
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
