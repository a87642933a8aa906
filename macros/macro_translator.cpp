#include "macros/macro_translator.h"

#include <algorithm>
#include <vector>

#include "engine/values/char_sets.h"
#include "engine/formula/recalc.h"
#include "engine/store/cell_store.h"
#include "engine/store/range_names.h"
#include "engine/values/text_routines.h"
#include "macros/macro_keywords.h"

namespace krv {

namespace {

// Word-processor quotes and marks that reach cells by pasting.
char PlainChar(char c) {
    switch (uint8_t(c)) {
    case 0x93:
    case 0x94: return '"';
    case 0x82: return ',';
    case 0x88: return '^';
    case 0x98: return '~';
    case 0xA6: return '|';
    case 0xB7: return '.';
    default: return c;
    }
}

// The arguments from pos up to the closing brace; pos ends past it. False
// for a quote that is never closed.
bool CollectArgs(const std::string& t, size_t& pos, std::vector<std::string>& args) {
    std::string arg;
    int depth = 0;
    bool afterSeparator = false; // an argument separator asks for one more argument
    while (pos < t.size()) {
        const char c = t[pos++];
        if (depth == 0 && (c == '}' || c == ' ' || c == ArgSeparator)) {
            if (!arg.empty() || (afterSeparator && c != ' ')) {
                args.push_back(arg);
                arg.clear();
                afterSeparator = false;
            }
            if (c == ArgSeparator) afterSeparator = true;
            if (c == '}') return true;
            continue;
        }
        if (c == '"') {
            const size_t close = t.find('"', pos);
            if (close == std::string::npos) return false;
            arg += t.substr(pos - 1, close - pos + 2);
            pos = close + 1;
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        arg += c == '~' ? MacroArgEnd : c;
    }
    if (!arg.empty() || afterSeparator) args.push_back(arg);
    return true;
}

// A repeat count: the arguments as one expression, at least 1.
int RepeatCount(const std::vector<std::string>& args) {
    std::string expr;
    for (const std::string& a : args) expr += a;
    if (expr.empty()) return 1;
    const uint8_t error = CalcError;
    std::string s;
    const double x = EvaluateText(expr, s);
    const int n = CalcError ? 1 : RoundToInt(x);
    CalcError = error;
    // The line holds no more than this many codes anyway.
    return n < 1 ? 1 : std::min<int>(n, MacroLineMax);
}

} // namespace

std::string TranslateMacro(const std::string& text) {
    std::string t = text;
    for (char& c : t) c = PlainChar(c);
    std::string line;
    size_t pos = 0;
    while (pos < t.size() && line.size() < MacroLineMax) {
        const char c = t[pos++];
        if (c == '~') {
            line += '\r';
            continue;
        }
        if (c != '{') {
            line += c;
            continue;
        }
        size_t end = pos;
        while (end < t.size() && t[end] != ' ' && t[end] != '}') ++end;
        const std::string word = Upper(t.substr(pos, end - pos));
        const bool endedByBrace = end < t.size() && t[end] == '}';
        // The character that ended the word is skipped; after a name or an
        // unknown word the rest of the braces is plain text.
        pos = std::min(end + 1, t.size());
        int row = FindMacroKeyword(word, 1, MainKeywordCount);
        if (row < 1) row = FindMacroKeyword(word, MainKeywordCount + 1, MacroKeywordCount);
        if (row >= 1) {
            const TMacroKeyword& k = MacroKeywords[size_t(row)];
            std::vector<std::string> args;
            if (!endedByBrace && !CollectArgs(t, pos, args)) return std::string{MacroCommandChar, MacroSyntaxCode};
            if (k.rule == RuleRepeat) {
                for (int n = RepeatCount(args); n > 0 && line.size() < MacroLineMax; --n) line += k.code;
            } else {
                line += k.code;
                for (const std::string& a : args) line += a + MacroArgEnd;
            }
        } else if (!word.empty() && FindRangeName(word) >= 1) {
            line += std::string{MacroCommandChar, MacroCode::Call} + word + MacroArgEnd;
        } else {
            // Typed, then the macro stops with a syntax error.
            line += word + std::string{MacroCommandChar, MacroSyntaxCode};
        }
    }
    if (line.size() > MacroLineMax) line.resize(MacroLineMax);
    return line;
}

} // namespace krv
