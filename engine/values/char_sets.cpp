/*
 * Builds the character tables that classify single characters. BuildCharSets derives them from the
 * three configurable characters, so a change to one of those shows in the tables only after it
 * runs again.
 */
#include "engine/values/char_sets.h"

#include <string_view>

namespace krv {

char ArgSeparator = ',';
char ThousandsChar = ',';
char DecimalChar = '.';

TCharSet NameChars, LabelPrefixChars, SignChars, RefStartChars, OperatorChars, DigitChars, ValueStartChars,
    DelimiterChars;

namespace {

TCharSet CharsOf(std::string_view chars) {
    TCharSet set;
    for (char c : chars) set.set(uint8_t(c));
    return set;
}

TCharSet CharRange(char first, char last) {
    TCharSet set;
    // The int counter lets a range end at 255 without wrapping.
    for (int c = uint8_t(first); c <= uint8_t(last); ++c) set.set(size_t(c));
    return set;
}

// The sets are usable before start-up has read the settings.
const bool DefaultSetsBuilt = (BuildCharSets(), true);

} // namespace

void BuildCharSets() {
    NameChars = CharRange('A', 'Z') | CharRange('a', 'z') | CharsOf("_");
    LabelPrefixChars = CharsOf("'\"^\\|");
    SignChars = CharsOf("(+-@");
    RefStartChars = CharsOf("$") | CharRange('A', 'Z');
    OperatorChars = CharsOf("&(*+-/<=>@");
    // The set was assigned afresh just above, so a former separator does not linger.
    OperatorChars.set(uint8_t(ArgSeparator));
    DigitChars = CharRange('0', '9') | CharsOf("!%");
    DigitChars.set(uint8_t(DecimalChar));
    // Needs DigitChars and SignChars filled first.
    ValueStartChars = DigitChars | SignChars;
    DelimiterChars = CharsOf(" ;");
    DelimiterChars.set(uint8_t(ThousandsChar));
}

} // namespace krv
