#include "engine/sheet/cell_entry.h"

#include <cmath>

#include "engine/store/cell_store.h"
#include "engine/values/char_sets.h"
#include "engine/values/date_time.h"
#include "engine/host/engine_host.h"
#include "engine/host/error_box.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/formula_code.h"
#include "engine/formula/formula_compiler.h"
#include "engine/formula/formula_printer.h"
#include "engine/formula/recalc.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"

namespace krv {

uint8_t RefreshAfterEntry = 0;
uint8_t NoEntryRecalc = 0;

namespace {

constexpr TFormatCode FmtDateMonthFirst = 0x79; // D4
constexpr TFormatCode FmtDateDayFirst = 0x7A;   // D5
constexpr TFormatCode FmtTimeLong = 0x7B;       // T3
constexpr TFormatCode FmtTimeShort = 0x7C;      // T4

void SetModified() {
    MarkModified();
    Host().SheetModified();
}

void Refuse(const std::string& msg) {
    CalcError = 1;
    ErrorText = msg;
    ShowError(ErrorText);
}

// After its sign, a signed time is digits, separators and an am or pm; any
// other signed text is a formula (the edit text of every formula begins
// with a sign, "(" or "@", and a page address holds ":").
bool IsSignedTime(const std::string& text) {
    size_t i = 1;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ':' || text[i] == '.' || text[i] == ' ')) ++i;
    for (; i < text.size(); ++i) {
        const char c = char(text[i] & ~0x20);
        if (c != 'A' && c != 'P' && c != 'M' && text[i] != ' ') return false;
    }
    return true;
}

// Typed into a date or time format, a text with "/" or ":" is a date or a
// time rather than a division or a label; never a formula or a label that
// carries its prefix.
bool IsDateTimeEntry(TFormatCode f, const std::string& text) {
    if (text.empty() || text[0] == '(' || text[0] == '*' || text[0] == '@' || IsLabelPrefix(text[0])) return false;
    const bool signed_ = text[0] == '+' || text[0] == '-';
    if (f == FmtDateMonthFirst || f == FmtDateDayFirst) return text.find('/') != std::string::npos && !signed_;
    if (f == FmtTimeLong || f == FmtTimeShort)
        return text.find(':') != std::string::npos && (!signed_ || IsSignedTime(text));
    return false;
}

double ReadDateTime(TFormatCode f, std::string text) {
    RemoveSpaces(text);
    if (f == FmtTimeLong || f == FmtTimeShort) return ParseDateTimeText(DateTimeTime, text);
    const bool saved = DateDayFirst;
    DateDayFirst = f == FmtDateDayFirst;
    const double x = ParseDateTimeText(DateTimeDate, text);
    DateDayFirst = saved;
    return x;
}

// The cell is blank and code the compiled formula; false when the code found
// no room (CalcError is then set).
bool StoreFormula(PoolRef cell, const std::string& code, bool hadDependents) {
    const PoolRef p = NewFormulaCode(code);
    if (!p) {
        Refuse("Out of Memory");
        return false;
    }
    TCellRec* c = Cell(cell);
    c->text = p;
    c->kind = KindFormulaNumber;
    c->value.raw = 0;
    if (!TryRegisterFormulaRefs(cell, true)) {
        // A formula that would not recalculate from every cell it reads.
        c = Cell(cell);
        FreeHeapString(c->text);
        c->kind = KindBlank;
        Refuse("Out of Memory");
        return false;
    }
    if (ActiveSettings.manualRecalc || !hadDependents) {
        EvaluateCell(cell);
        // An ERR result is the formula's value, not a failed entry.
        CalcError = 0;
    }
    return true;
}

bool StoreLabel(PoolRef cell, const std::string& text) {
    std::string s = text;
    if (s.empty() || !InCharSet(LabelPrefixChars, s[0])) {
        s.insert(s.begin(), ActiveSettings.labelPrefix);
        if (s.size() > size_t(MaxTextLen)) s.resize(MaxTextLen);
    }
    const PoolRef p = NewHeapString(s);
    TCellRec* c = Cell(cell);
    c->value.raw = 0;
    if (!p) {
        c->kind = KindBlank;
        Refuse("Out of Memory");
        return false;
    }
    c->text = p;
    return true;
}

} // namespace

void StoreCellNumber(PoolRef cell, double x) {
    TCellRec* c = Cell(cell);
    if (!c) return;
    c->value.raw = 0;
    if (std::fabs(x) < 32767 && x == std::trunc(x)) {
        c->kind = KindInteger;
        c->value.integer = int16_t(x);
    } else {
        c->kind = KindReal;
        c->value.number = x;
    }
}

void PutCellText(const std::string& input, int row, int col, EntryRule rule) {
    const std::string text = input.substr(0, MaxTextLen);
    RefreshAfterEntry = 0;
    CalcError = 0;
    const bool protection = ActiveSettings.protection != 0;
    PoolRef cell = FindCell(row, col);
    if (!cell) {
        if (text.empty()) return;
        if (protection) {
            Refuse("Protected Cell");
        } else {
            cell = GetCell(row, col);
            // GetCell names a position outside the sheet; a refusal of the
            // pool it leaves unsaid.
            if (!cell) Refuse(CalcError ? ErrorText : std::string("Out of Memory"));
        }
        if (!cell) {
            SetModified();
            return;
        }
    } else if (protection && (Cell(cell)->format & FmtProtectedBit)) {
        Refuse("Protected Cell");
        SetModified();
        return;
    } else {
        EmptyCell(cell);
        MarkModified();
    }

    TCellRec* c = Cell(cell);
    c->kind = KindLabel;
    const bool hadDependents = HasDependents(cell);
    const TFormatCode f = c->format & TFormatCode(~FmtProtectedBit);
    bool stored = true;
    if (IsDateTimeEntry(f, text)) {
        StoreCellNumber(cell, ReadDateTime(f, text));
    } else if (!text.empty() && InCharSet(ValueStartChars, text[0]) && f != FmtLabelOnly) {
        double x = 0;
        int errpos = 0;
        StrToNumber(text, x, errpos);
        if (errpos == 0) {
            StoreCellNumber(cell, x);
        } else if (rule == EntryRule::NoFormulas) {
            stored = StoreLabel(cell, text);
        } else {
            c->kind = KindBlank;
            std::string code = text;
            CompileFormula(code);
            if (!CalcError) {
                stored = StoreFormula(cell, code, hadDependents);
            } else if (rule == EntryRule::LabelWhenNoFormula) {
                CalcError = 0;
                Cell(cell)->kind = KindLabel;
                stored = StoreLabel(cell, text);
            } else {
                stored = false;
            }
        }
    } else {
        stored = StoreLabel(cell, text);
    }

    // A failed entry has still emptied the cell: what depends on it must not
    // keep the old value.
    if (!ActiveSettings.manualRecalc && hadDependents) {
        RecalcFromCell(cell);
        RefreshAfterEntry = 1;
    }
    if (!stored) CalcError = 1;
    SetModified();
}

void PutCellNumber(int row, int col, double x) {
    PoolRef cell = FindCell(row, col);
    if (ActiveSettings.protection && (!cell || (Cell(cell)->format & FmtProtectedBit))) return;
    if (!cell) {
        cell = GetCell(row, col);
        if (!cell) {
            if (!CalcError) {
                CalcError = 1;
                ErrorText = "Out of Memory";
            }
            return;
        }
    }
    EmptyCell(cell);
    StoreCellNumber(cell, x);
    if (!NoEntryRecalc) RecalcFromCell(cell);
}

bool CellStatusText(int row, int col, std::string& status, std::string& editText) {
    status.clear();
    editText.clear();
    const PoolRef cell = FindCell(row, col);
    const TCellRec* c = Cell(cell);
    bool editable = true;
    if (ActiveSettings.protection && (!c || (c->format & FmtProtectedBit))) {
        status = "Pr ";
        editText = "* Protected *";
        editable = false;
    } else if (c) {
        if ((c->format & TFormatCode(~FmtProtectedBit)) != FmtDefault) FormatCodeText(c->format, status);
        if (c->style) {
            std::string n;
            IntText(c->style, n);
            status += "," + n;
        }
        CellContentsText(cell, editText);
    }
    const TColSizes* widths = CurColSizes();
    if (widths && col >= 0 && col < MaxCols && (*widths)[size_t(col)] != DefaultSizeMark) {
        std::string w;
        IntText((*widths)[size_t(col)], w);
        w.insert(0, "w");
        status = status.empty() ? w : status + " " + w;
    }
    if (!status.empty()) status = " [" + status + "]";
    return editable;
}

int PutDelimitedLine(const std::string& line, int row, int col, EntryRule rule, bool& cut) {
    const size_t n = line.size();
    size_t i = 0;
    int fields = 0;
    cut = false;
    for (;;) {
        while (i < n && InCharSet(DelimiterChars, line[i])) ++i;
        if (i >= n) break;
        const size_t start = i;
        bool quoted = false, closed = false;
        for (; i < n; ++i) {
            const char ch = line[i];
            if (ch == '"') {
                if (quoted) {
                    // A doubled quote inside quotes is a quote of the text, as CSV writes it.
                    if (i + 1 < n && line[i + 1] == '"') {
                        ++i;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                quoted = true;
                continue;
            }
            if (quoted) continue;
            if (InCharSet(DelimiterChars, ch)) break;
            // A sign starts the next field, except in an exponent (1E-5).
            if (i > start && InCharSet(SignChars, ch) && line[i - 1] != 'E' && line[i - 1] != 'e') break;
        }
        if (col + fields > MaxCols - 1) {
            cut = true;
            break;
        }
        std::string field = line.substr(start, i - start);
        if (closed) {
            // Without its quotes, each doubled quote inside as one.
            const size_t open = field.find('"');
            std::string text = "'" + field.substr(0, open);
            for (size_t k = open + 1; k + 1 < field.size(); ++k) {
                text += field[k];
                if (field[k] == '"') ++k;
            }
            field = std::move(text);
        }
        PutCellText(field, row, col + fields, rule);
        ++fields;
    }
    CalcError = 0;
    return fields;
}

} // namespace krv
