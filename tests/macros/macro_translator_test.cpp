// Macro texts into coded lines: keys, Enter, key words with repeat counts,
// commands with their arguments, range names as calls, unknown words.
#include "engine/values/char_sets.h"
#include "macros/macro_keywords.h"
#include "macros/macro_translator.h"
#include "tests/macros/macro_fixture.h"

namespace krv {
namespace {

// Checks the step from macro text to the coded line the interpreter runs. Plain characters are
// copied, key words become one control code per repeat, and commands become the command character,
// their code and their arguments. The word table behind this is searched in two runs, the main
// words first and the alternative words after them, and its rows are checked against the
// translator one by one.
class TranslatorTest : public MacroFixture {};

// \024 is the command character; arguments end in \r.
struct TCase {
    const char* text;
    std::string coded;
};

TEST_F(TranslatorTest, TextsBecomeTheirCodedLines) {
    // {DOWN A1+1} takes its count from this cell: 2+1 gives three codes. A count below 1 still
    // gives one.
    Put("A1", "2");
    // A range name in braces becomes a call, in small letters too.
    Name("MYSUB", "B1");
    // An unknown word is copied as text, followed by a command code that no word has a handler
    // for; whatever comes after the word is then copied unchanged, as in x}y. An argument whose
    // quote is never closed leaves just that code.
    const TCase cases[] = {
        {"abc~", "abc\r"},
        {"{DOWN 2}{RIGHT}", "\020\020\004"},
        {"{down}", "\020"},
        {"{GOTO A1}", "\024@A1\r"},
        {"{LET A1,5}", "\024EA1\r5\r"},
        {"{DOWN A1+1}", "\020\020\020"},
        {"{DOWN 0}", "\020"},
        {"{DOWN -4}", "\020"},
        {"{BEEP 3}", "\024B\024B\024B"},
        {"{MYSUB}", "\024CMYSUB\r"},
        {"{mysub}", "\024CMYSUB\r"},
        {"{NOSUCH}", "NOSUCH\024\021"},
        {"{NOSUCH x}y", "NOSUCH\024\021x}y"},
        {"{}", "\024\021"},
        {"{LET A1,\"a b\"}", "\024EA1\r\"a b\"\r"},
        {"{LET A1,@SUM(B1, B2)}", "\024EA1\r@SUM(B1, B2)\r"},
        {"{LET A1,\"a b}", "\024\021"},
        {"x{LET A1,x~}", "x\024EA1\rx\r\r"},
        {"{LET A1,,5}", "\024EA1\r\r5\r"},
        {"{LET A1, 5}", "\024EA1\r5\r"},
        {"{LET A1,}", "\024EA1\r\r"},
        {"{GOTO A1 }", "\024@A1\r"},
        {"{QUIT}", "\024Q"},
        {"{FOR I1,1,3,1}", "\024\026I1\r1\r3\r1\r"},
        {"{HOME}{END}{EDIT}{CALC}{ABS}{NAME}{WINDOW}{HELP}{ALT}{INS}", "\007\017\005\003\030\030\032\034\012\022"},
        {"{PGRT}{BIGLEFT 2}", "\011\002\002"},
        {"{XDN 2}", "\024\002\024\002"},
        {"{?}{GET B1}", "\024?0\024?1B1\r"},
        {"{RETURN}{BRANCH A2}{GETLABEL \"x\",B1}", "\024R\024GA2\r\024L\"x\"\rB1\r"},
        {"\x93hi\x94\x98", "\"hi\"\r"},
        {"a\x82" "b\x88" "c\xA6" "d\xB7", "a,b^c|d."},
    };
    for (const TCase& c : cases) EXPECT_EQ(TranslateMacro(c.text), c.coded) << c.text;
}

TEST_F(TranslatorTest, TheArgumentSeparatorOfTheSettingsSeparatesArguments) {
    const char saved = ArgSeparator;
    ArgSeparator = ';';
    EXPECT_EQ(TranslateMacro("{LET A1;5}"), "\024EA1\r5\r");
    // With ";" as separator the comma is part of the argument, so "A1,5" stays in one piece.
    EXPECT_EQ(TranslateMacro("{LET A1,5}"), "\024EA1,5\r");
    // The setting is global and would change how later tests read their macros.
    ArgSeparator = saved;
}

TEST_F(TranslatorTest, LinesAreCutTo240Characters) {
    // The cut applies to the coded line, so a short text with a large count is cut as well.
    EXPECT_EQ(TranslateMacro("{DOWN 300}"), std::string(240, '\020'));
    EXPECT_EQ(TranslateMacro(std::string(300, 'x')).size(), 240u);
}

// Every word of the table translates to its code: once (with nothing after
// it) for a word without arguments, once per count for a repeating one.
TEST_F(TranslatorTest, EveryKeywordTranslatesToItsCode) {
    for (int i = 1; i <= MacroKeywordCount; ++i) {
        const TMacroKeyword& k = MacroKeywords[size_t(i)];
        const std::string name(k.name);
        const std::string code(k.code);
        EXPECT_EQ(TranslateMacro("{" + name + "}"), code) << name;
        // A repeating word reads what follows as a count, so 2 doubles its code. The other words
        // pass B2 on as an argument ended by a return.
        if (k.rule == RuleRepeat)
            EXPECT_EQ(TranslateMacro("{" + name + " 2}"), code + code) << name;
        else
            EXPECT_EQ(TranslateMacro("{" + name + " B2}"), code + "B2\r") << name;
    }
}

TEST_F(TranslatorTest, AlternativeWordsShareTheCodesOfTheirMainWords) {
    const std::pair<const char*, const char*> pairs[] = {
        {"BRANCH", "JUMP"},    {"GETLABEL", "INLABEL"}, {"GETNUMBER", "INVALUE"}, {"MENUBRANCH", "MENUJUMP"},
        {"RETURN", "RET"},     {"BACKSPACE", "BS"},     {"BIGLEFT", "PGLT"},      {"BIGRIGHT", "PGRT"},
        {"D", "DN"},           {"DOWN", "DN"},          {"L", "LT"},              {"LEFT", "LT"},
        {"R", "RT"},           {"RIGHT", "RT"},         {"U", "UP"},              {"ESCAPE", "ESC"},
        {"INKEY", "GET"},
    };
    for (const auto& [alt, main] : pairs) {
        // Some of these words stand among the main words, so that run is searched when the second
        // has no match.
        const int a = FindMacroKeyword(alt, MainKeywordCount + 1, MacroKeywordCount) >= 1
                          ? FindMacroKeyword(alt, MainKeywordCount + 1, MacroKeywordCount)
                          : FindMacroKeyword(alt, 1, MainKeywordCount);
        const int m = FindMacroKeyword(main, 1, MainKeywordCount);
        ASSERT_GE(a, 1) << alt;
        ASSERT_GE(m, 1) << main;
        EXPECT_EQ(MacroKeywords[size_t(a)].code, MacroKeywords[size_t(m)].code) << alt;
    }
}

TEST_F(TranslatorTest, KeywordSearchFindsEachRowInItsRunOnly) {
    // The main words run from "?" to WRITELN, and XDN closes the second run. A result below 1
    // means the word is not in the run searched.
    EXPECT_EQ(FindMacroKeyword("?", 1, MainKeywordCount), 1);
    EXPECT_EQ(FindMacroKeyword("WRITELN", 1, MainKeywordCount), MainKeywordCount);
    EXPECT_EQ(FindMacroKeyword("XDN", MainKeywordCount + 1, MacroKeywordCount), MacroKeywordCount);
    EXPECT_LT(FindMacroKeyword("XDN", 1, MainKeywordCount), 1);
    EXPECT_LT(FindMacroKeyword("DOWN", 1, MainKeywordCount), 1);
    // The search itself is case-sensitive; {down} works in a macro because the translator handles
    // the case of the word.
    EXPECT_LT(FindMacroKeyword("down", MainKeywordCount + 1, MacroKeywordCount), 1);
}

} // namespace
} // namespace krv
