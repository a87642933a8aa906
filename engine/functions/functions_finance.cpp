#include "engine/functions/functions_finance.h"

#include <cmath>

#include "engine/store/cell_store.h"
#include "engine/store/cell_walk.h"
#include "engine/formula/evaluator.h"
#include "engine/functions/function_helpers.h"
#include "engine/functions/functions_stats.h"
#include "engine/formula/functions_finance_list.h"

namespace krv {

KRV_FAMILY_OPCODES(KRV_FINANCE_FUNCTIONS)

namespace {

constexpr int IrrSteps = 25;
constexpr double IrrTolerance = 1e-5;
// The periods @DDB counts one by one.
constexpr double MaxDepreciationPeriod = 32767;
// e^x overflows beyond this.
constexpr double MaxExpArgument = 709.78;

// (1 + r)^n and (1 + r)^n - 1. Where 1 + r > 0 they go through the
// logarithm of 1 + r taken from r itself, which keeps the digits of small
// rates that 1 + r would round away.
void Growth(double r, double n, double& g, double& gm1) {
    if (r > -1) {
        const double e = n * std::log1p(r);
        if (e > MaxExpArgument) {
            CalcError = 1;
            g = gm1 = 1;
            return;
        }
        g = std::exp(e);
        gm1 = std::expm1(e);
        return;
    }
    g = Power(1 + r, n);
    gm1 = g - 1;
}

double LoanPayment(double p, double r, double n) {
    if (n == 0) {
        CalcError = 1;
        return p;
    }
    double g, gm1;
    Growth(r, n, g, gm1);
    return SafeDiv(p * r * g, gm1);
}

// The balance left after k of n payments m: m (1 - (1 + r)^(k - n)) / r.
double LoanBalance(double m, double r, double n, double k) {
    double g, gm1;
    Growth(r, k - n, g, gm1);
    return SafeDiv(-gm1, r) * m;
}

// @PMT, @PV, @FV: the division by the rate comes first, so a zero rate is ERR.
void Annuity() {
    const double x = ArgNumber(1, 3), r = ArgNumber(2, 3), n = ArgNumber(3, 3);
    double g, gm1;
    Growth(r, n, g, gm1);
    const double perRate = SafeDiv(gm1, r);
    double result;
    switch (EvalOp) {
    case OpcodeOf("PMT"): result = SafeDiv(x * g, perRate); break;
    case OpcodeOf("PV"): result = SafeDiv(x * perRate, g); break;
    default: result = x * perRate; break; // @FV
    }
    SetResult(3, result);
}

// @BAL, @ACI, @PMTP(principal, rate, term, period).
void Loan() {
    const double p = ArgNumber(1, 4), r = ArgNumber(2, 4), n = ArgNumber(3, 4), k = ArgNumber(4, 4);
    double result = p;
    if (r <= 0) {
        CalcError = 1;
    } else {
        const double m = LoanPayment(p, r, n);
        switch (EvalOp) {
        case OpcodeOf("BAL"): result = LoanBalance(m, r, n, k); break;
        case OpcodeOf("ACI"): result = k * m + LoanBalance(m, r, n, k) - p; break;
        default: result = m - LoanBalance(m, r, n, k - 1) * r; break; // @PMTP
        }
    }
    SetResult(4, result);
}

// The existing cells of the range, each discounted one period more than the
// one before; labels and text results still take up their period. Blank
// cells take none: registering the range as a formula's creates them.
double DiscountedSum(double r, const TRangeRec& range) {
    const double f = SafeDiv(1, 1 + r);
    double d = f, sum = 0;
    for (const TWalkCell c : CellsIn(range)) {
        const uint8_t kind = Cell(c.cell)->kind;
        if (kind == KindBlank) continue;
        if (KindHasError(kind)) {
            CalcError = 1;
        } else {
            const uint8_t k = CellKind(kind);
            if (k == KindFormulaNumber || k == KindReal || k == KindInteger) sum += CellNumber(c.cell) * d;
        }
        d *= f;
    }
    return sum;
}

void Npv() {
    const double r = ArgNumber(1, 2);
    TRangeRec range;
    double sum = 0;
    if (ArgRange(2, 2, range)) {
        TRangeTableScope scope(RangeArgTable);
        sum = DiscountedSum(r, range);
    }
    SetResult(2, sum);
}

// Flows of one sign have no rate of return; the discounted sum only
// approaches 0 as the rate grows without bound.
bool FlowsChangeSign(const TRangeRec& range) {
    bool positive = false, negative = false;
    for (const TWalkCell c : CellsIn(range)) {
        const uint8_t kind = Cell(c.cell)->kind;
        const uint8_t k = CellKind(kind);
        if (KindHasError(kind) || (k != KindFormulaNumber && k != KindReal && k != KindInteger)) continue;
        const double x = CellNumber(c.cell);
        positive = positive || x > 0;
        negative = negative || x < 0;
        if (positive && negative) break;
    }
    return positive && negative;
}

// Secant steps from the guess, the second point a tenth of the rate further.
void Irr() {
    double q = ArgNumber(1, 2);
    PassArgError(2, 2);
    TRangeRec range;
    if (ArgRange(2, 2, range)) {
        TRangeTableScope scope(RangeArgTable);
        if (!FlowsChangeSign(range)) CalcError = 1;
        for (int i = 1; !CalcError; ++i) {
            const double a = DiscountedSum(q, range);
            const double h = q * 0.1;
            const double c = DiscountedSum(q + h, range);
            q -= a * SafeDiv(h, c - a);
            if (i > IrrSteps) CalcError = 1;
            if (std::fabs(a) < IrrTolerance) break;
        }
    }
    SetResult(2, q);
}

void Rate() {
    const double fv = ArgNumber(1, 3), pv = ArgNumber(2, 3), n = ArgNumber(3, 3);
    SetResult(3, Power(SafeDiv(fv, pv), SafeDiv(1, n)) - 1);
}

void Term() {
    const double m = ArgNumber(1, 3), r = ArgNumber(2, 3), fv = ArgNumber(3, 3);
    SetResult(3, SafeDiv(CheckedLog1p(SafeDiv(fv * r, m)), CheckedLog1p(r)));
}

void Cterm() {
    const double r = ArgNumber(1, 3), fv = ArgNumber(2, 3), pv = ArgNumber(3, 3);
    SetResult(3, SafeDiv(CheckedLn(SafeDiv(fv, pv)), CheckedLog1p(r)));
}

void Sln() { SetResult(3, SafeDiv(ArgNumber(1, 3) - ArgNumber(2, 3), ArgNumber(3, 3))); }

void Syd() {
    const double cost = ArgNumber(1, 4), salvage = ArgNumber(2, 4), life = ArgNumber(3, 4), period = ArgNumber(4, 4);
    SetResult(4, SafeDiv((cost - salvage) * (life - period + 1), life * (life + 1)) * 2);
}

// Twice the straight rate on the book value, never below the salvage value.
void Ddb() {
    const double cost = ArgNumber(1, 4), salvage = ArgNumber(2, 4), life = ArgNumber(3, 4), period = ArgNumber(4, 4);
    const double k = RoundHalfEven(period);
    double result = period;
    if (period > life || k > MaxDepreciationPeriod) {
        CalcError = 1;
    } else if (k >= 1) {
        double book = cost, d = 0;
        for (int i = 1; i <= int(k); ++i) {
            d = SafeDiv(book * 2, life);
            if (book - d < salvage) d = book - salvage;
            book -= d;
        }
        result = d;
    }
    SetResult(4, result);
}

} // namespace

void InstallFinanceFunctions() {
    KRV_FINANCE_FUNCTIONS(KRV_INSTALL_HANDLER)
}

} // namespace krv
