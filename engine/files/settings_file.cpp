/*
 * Keeps the program's settings in globals and moves them to and from a text file of KEY=value
 * lines. One key table gives each key's name and type, and the target functions map a key to the
 * variable behind it, so reading and writing share the same description. InitDefaults has to run
 * before ReadIniFile, because a key that is absent or unreadable leaves the current value alone.
 * Separators and recent files depend on several lines at once, so they are settled only after the
 * last line. WriteIniFile builds the whole text in memory before it replaces the file.
 */
#include "engine/files/settings_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/store/cell_store.h"
#include "engine/values/char_sets.h"
#include "engine/files/file_beside.h"
#include "engine/host/engine_host.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"

namespace krv {

// File names are appended straight to this, so FindProgramDir adds a final slash when there is
// none.
std::string ExeDir = "./";
std::string ExeStem = "KRV";

// Flags are bytes, like the flags inside DefaultSettings, so that FlagTarget can return one
// pointer type for both.
uint8_t ShowTips = 1, USDates = 1, ShowQuickBar = 1, ShowMacroBar = 1, ShowStatusBar = 1;
uint8_t WinCtrl = 1, PreOpen = 1, MdiMax = 0, OldFileDialogs = 0;
uint8_t UndoEnabled = 1, MakeBackups = 1, PrintGridBlack = 0, PrintMono = 1, PrintFrame = 0;
std::string SaveDir, LoadDir;
std::string AutoexecFile, ToolbarMacroFile;
std::string DefaultFontName = "Arial";
int32_t HistSize = 5, GlobalFormat = 0x71, DefaultFontSize = 12, PreloadLevel = 1;
uint32_t GridLineColor = 0x00C0C0C0;

const TCellColor SheetColourDefaults[7] = {0x00FFFFFF, 0x00E0FFFF, 0x41FFFFFF, 0x4CFFFFFF,
                                          0x42FFFFFF, 0x07800000, 0x0FFF0000};

std::vector<std::string> FormatList;
// Oldest first, newest last; AddRecentFile drops entries from the front.
std::vector<std::string> RecentFiles;

namespace {

namespace fs = std::filesystem;

constexpr char DefaultArgSeparator = ',', DefaultThousandsChar = ',', DefaultDecimalChar = '.';

// The type picks both the parser in ApplyValue and the formatter in AppendKey. WrittenOnly keys
// appear in the file but are skipped on reading; Unused keys are recognised and ignored.
enum class KeyType { WrittenOnly, Unused, String, Flag, Char, Colour, Integer, Real };

struct KeyInfo {
    // Includes the "=", so its length is also the position where the value starts.
    const char* name;
    KeyType type;
};

// Key numbers are the indexes of this table.
enum IniKey : int {
    // The order matters beyond the table: BKCLR to CURCLR index the seven colours and MTTR to MBFR
    // the six margins by subtraction. Keep both runs unbroken, and insert a new key at the same
    // place here and in Keys.
    KeyStart = 1, KeyColor, KeyFormat, KeyPro, KeyNeg, KeyZero, KeyBand, KeyMcalc, Key3don, KeyPrefix,
    KeyCurr, KeyBkclr, KeyBdclr, KeyValclr, KeyNegclr, KeyLblclr, KeyProclr, KeyCurclr, KeyDist,
    KeyAutoexec, KeyToolmac, KeyToolgl, KeyCurs, KeyTips, KeySep, KeyComma, KeyPeriod, KeyUsdate,
    KeyScale, KeyQbar, KeyMbar, KeySbar, KeyMdimax, KeyHist, KeyGform, KeyWinctrl, KeyPreopen,
    KeyHsize, KeyGfont, KeyGsize, KeyPmono, KeyPscale, KeyPframe, KeyPorient, KeyMttr, KeyMltr,
    KeyMrtr, KeyMbtr, KeyMthr, KeyMbfr, KeySave, KeyLoad, KeyPreload, KeyOcfds, KeyRdtsc, KeyUndo,
    KeyBackups, KeyGridclr, KeyPbgrid,
    KeyCount = KeyPbgrid
};

constexpr KeyInfo Keys[KeyCount + 1] = {
    {"", KeyType::Unused},
    {"START=", KeyType::WrittenOnly}, {"COLOR=", KeyType::Unused}, {"FORMAT=", KeyType::String},
    {"PRO=", KeyType::Flag}, {"NEG=", KeyType::Flag}, {"ZERO=", KeyType::Flag}, {"BAND=", KeyType::Flag},
    {"MCALC=", KeyType::Flag}, {"3DON=", KeyType::Flag}, {"PREFIX=", KeyType::Char},
    {"CURR=", KeyType::String}, {"BKCLR=", KeyType::Colour}, {"BDCLR=", KeyType::Colour},
    {"VALCLR=", KeyType::Colour}, {"NEGCLR=", KeyType::Colour}, {"LBLCLR=", KeyType::Colour},
    {"PROCLR=", KeyType::Colour}, {"CURCLR=", KeyType::Colour}, {"DIST=", KeyType::Flag},
    {"AUTOEXEC=", KeyType::String}, {"TOOLMAC=", KeyType::String}, {"TOOLGL=", KeyType::WrittenOnly},
    {"CURS=", KeyType::String}, {"TIPS=", KeyType::Flag}, {"SEP=", KeyType::Char},
    {"COMMA=", KeyType::Char}, {"PERIOD=", KeyType::Char}, {"USDATE=", KeyType::Flag},
    {"SCALE=", KeyType::WrittenOnly}, {"QBAR=", KeyType::Flag}, {"MBAR=", KeyType::Flag},
    {"SBAR=", KeyType::Flag}, {"MDIMAX=", KeyType::Flag}, {"HIST=", KeyType::String},
    {"GFORM=", KeyType::Integer}, {"WINCTRL=", KeyType::Flag}, {"PREOPEN=", KeyType::Flag},
    {"HSIZE=", KeyType::Integer}, {"GFONT=", KeyType::String}, {"GSIZE=", KeyType::Integer},
    {"PMONO=", KeyType::Flag}, {"PSCALE=", KeyType::Unused}, {"PFRAME=", KeyType::Flag},
    {"PORIENT=", KeyType::Integer}, {"MTTR=", KeyType::Real}, {"MLTR=", KeyType::Real},
    {"MRTR=", KeyType::Real}, {"MBTR=", KeyType::Real}, {"MTHR=", KeyType::Real},
    {"MBFR=", KeyType::Real}, {"SAVE=", KeyType::String}, {"LOAD=", KeyType::String},
    {"PRELOAD=", KeyType::Integer}, {"OCFDS=", KeyType::Flag}, {"RDTSC=", KeyType::Flag},
    {"UNDO=", KeyType::Flag}, {"BACKUPS=", KeyType::Flag}, {"GRIDCLR=", KeyType::Colour},
    {"PBGRID=", KeyType::Flag},
};

struct Section {
    const char* name;
    std::vector<int> keys;
};

// Governs writing only. The reader ignores section headings, so a key works under any of them, but
// a key left out of this list is never written back.
const std::vector<Section>& WrittenSections() {
    static const std::vector<Section> sections = {
        {"[Directories]", {KeyStart, KeySave, KeyLoad}},
        {"[Formats]", {KeyFormat}},
        {"[Flags]",
         {KeyPro, KeyNeg, KeyZero, KeyBand, KeyMcalc, Key3don, KeyDist, KeyTips, KeyUsdate, KeyQbar, KeyMbar,
          KeySbar, KeyWinctrl, KeyPreopen, KeyMdimax, KeyOcfds, KeyRdtsc, KeyUndo, KeyBackups, KeyPbgrid}},
        {"[Chars]", {KeyPrefix, KeyCurr, KeyCurs, KeySep, KeyComma, KeyPeriod}},
        {"[Colors]", {KeyBkclr, KeyBdclr, KeyValclr, KeyNegclr, KeyLblclr, KeyProclr, KeyCurclr, KeyGridclr}},
        {"[Files]", {KeyAutoexec, KeyToolmac, KeyToolgl, KeyHsize, KeyHist}},
        {"[Defaults]", {KeyScale, KeyGform, KeyGfont, KeyGsize, KeyPreload}},
        {"[Printer]", {KeyPmono, KeyPframe, KeyPorient, KeyMttr, KeyMltr, KeyMrtr, KeyMbtr, KeyMthr, KeyMbfr}},
    };
    return sections;
}

// Used at start-up and again when a settings file holds no FORMAT= line.
const std::vector<std::string> DefaultFormatList = {
    "F2,Fixed", "S2,Science", "M2,Comma", "G,General", "P2,Percent", "E2,Eng", "C2,Currency", "D0,YY:MM:DD", "X,Text",
};

// The longest key and a full-length value fit on one kept line.
constexpr size_t MaxLineLength = 9 + MaxSettingText;

// Callers dereference the result without a test, so each key of type Flag needs a case here. The
// same holds for CharTarget and the Char keys.
uint8_t* FlagTarget(int key) {
    switch (key) {
    case KeyPro: return &DefaultSettings.protection;
    case KeyNeg: return &DefaultSettings.colourNegative;
    case KeyZero: return &DefaultSettings.hideZeros;
    case KeyBand: return &DefaultSettings.banding;
    case KeyMcalc: return &DefaultSettings.manualRecalc;
    case Key3don: return &DefaultSettings.look3D;
    case KeyDist: return &DefaultSettings.binOption;
    case KeyTips: return &ShowTips;
    case KeyUsdate: return &USDates;
    case KeyQbar: return &ShowQuickBar;
    case KeyMbar: return &ShowMacroBar;
    case KeySbar: return &ShowStatusBar;
    case KeyWinctrl: return &WinCtrl;
    case KeyPreopen: return &PreOpen;
    case KeyMdimax: return &MdiMax;
    case KeyOcfds: return &OldFileDialogs;
    case KeyRdtsc: return &UseRdtsc;
    case KeyUndo: return &UndoEnabled;
    case KeyBackups: return &MakeBackups;
    case KeyPbgrid: return &PrintGridBlack;
    case KeyPmono: return &PrintMono;
    case KeyPframe: return &PrintFrame;
    default: return nullptr;
    }
}

char* CharTarget(int key) {
    switch (key) {
    case KeyPrefix: return &DefaultSettings.labelPrefix;
    case KeySep: return &ArgSeparator;
    case KeyComma: return &ThousandsChar;
    case KeyPeriod: return &DecimalChar;
    default: return nullptr;
    }
}

// FORMAT= and HIST= are strings without a target; both callers handle these lists before they get
// here.
std::string* StringTarget(int key) {
    switch (key) {
    case KeySave: return &SaveDir;
    case KeyLoad: return &LoadDir;
    case KeyAutoexec: return &AutoexecFile;
    case KeyToolmac: return &ToolbarMacroFile;
    case KeyGfont: return &DefaultFontName;
    case KeyCurr: return &CurrencyPrefix;
    case KeyCurs: return &CurrencySuffix;
    default: return nullptr;
    }
}

// Counts bytes, not characters, so a currency sign that takes three bytes in UTF-8 would be cut.
size_t StringLimit(int key) {
    switch (key) {
    case KeyGfont: return 40;
    case KeyCurr:
    case KeyCurs: return 2;
    default: return MaxSettingText;
    }
}

// PORIENT= is an Integer key with no variable here, since its value lives in the host.
int32_t* IntegerTarget(int key) {
    switch (key) {
    case KeyHsize: return &HistSize;
    case KeyGform: return &GlobalFormat;
    case KeyGsize: return &DefaultFontSize;
    case KeyPreload: return &PreloadLevel;
    default: return nullptr;
    }
}

// The colours of DefaultSettings are keys BKCLR= .. CURCLR= in the order of the block.
uint32_t ColourValue(int key) {
    return key == KeyGridclr ? GridLineColor : uint32_t(DefaultSettings.colours[key - KeyBkclr]);
}

void StoreColour(int key, uint32_t c) {
    if (key >= KeyBkclr && key <= KeyCurclr)
        DefaultSettings.colours[key - KeyBkclr] = c;
    else if (key == KeyGridclr)
        GridLineColor = c;
}

// Decided when the program is built, not by asking the processor. RDTSC=TRUE is stored as off on
// other architectures.
bool ProcessorIs586() {
#if defined(__x86_64__) || defined(__i386__)
    return true;
#else
    return false;
#endif
}

// Removes spaces only; tabs stay. A string of nothing but spaces becomes empty.
void TrimBlanks(std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        s.clear();
        return;
    }
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, first);
}

// Nearest integer, ties to even, for |x| < 2147483647 only.
bool RealToInteger(double x, int64_t& n) {
    // The comparison is negated so that a NaN, which fails every comparison, is rejected too.
    if (!(std::fabs(x) < 2147483647.0)) return false;
    double r = std::floor(x);
    const double frac = x - r;
    // Only an exact half looks at whether the floor is odd: 2.5 stays at 2, 3.5 goes to 4, and
    // -2.5 has floor -3 and goes to -2.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    n = int64_t(r);
    return true;
}

// A 32-bit value: hexadecimal after a leading "$", else the real number rounded.
bool ValueInteger(const std::string& v, double real, bool realOk, int64_t& n) {
    if (!v.empty() && v[0] == '$') {
        // A lone "$" has no digits and counts as unreadable, not as zero.
        if (v.size() == 1) return false;
        uint64_t h = 0;
        for (size_t i = 1; i < v.size(); ++i) {
            const char c = v[i];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else
                return false;
            h = h * 16 + uint64_t(d);
            // Tested after each digit, so h cannot wrap however long the text is. "$FFFFFFFF"
            // passes as 4294967295, a value the decimal route would reject; leading zeros do no
            // harm.
            if (h > 0xFFFFFFFFull) return false;
        }
        n = int64_t(h);
        return true;
    }
    return realOk && RealToInteger(real, n);
}

// Flags, numbers and colours end at a ";" comment; string and character keys
// take the rest of the line as it stands, so a path may hold ";" and blanks.
// What a read gathers before it applies it: the recent files wait for the
// file's last HSIZE=, wherever it stands.
struct TIniRead {
    bool sawFormat = false;
    std::vector<std::string> history;
    std::vector<std::string> refused; // key and value, once each
};

void Refuse(TIniRead& read, int key, char c) {
    // The name already ends in "=", so a refused decimal comma is listed as "PERIOD=,".
    const std::string line = Keys[key].name + std::string(1, c);
    if (std::find(read.refused.begin(), read.refused.end(), line) == read.refused.end())
        read.refused.push_back(line);
}

// The keys of the three separator settings, in their order, and their defaults.
constexpr int SeparatorKeys[3] = {KeySep, KeyComma, KeyPeriod};
constexpr TSeparatorChars SeparatorDefaults = {DefaultArgSeparator, DefaultThousandsChar, DefaultDecimalChar};

TSeparatorSetting SeparatorOf(int key) {
    // The position in SeparatorKeys is the enum value. Any other key would give 3, outside the
    // three settings, so callers must rule out PREFIX= first.
    return TSeparatorSetting(std::find(std::begin(SeparatorKeys), std::end(SeparatorKeys), key) - SeparatorKeys);
}

// Every key of a clash goes back to its default (the defaults never clash).
void RefuseClashingChars(TIniRead& read) {
    // One reset can cause the next clash, hence the repeat. With COMMA=. and PERIOD=, the first
    // pass resets only the decimal character, which clashes with the argument separator; now both
    // others are ".", so the second pass resets the thousands character. A character at its
    // default is never reset, so at most three resets happen.
    for (bool again = true; again;) {
        again = false;
        // A copy for the whole pass, so when two changed characters clash with each other both are
        // refused, not just the first one met.
        const TSeparatorChars chars = {ArgSeparator, ThousandsChar, DecimalChar};
        for (int i = 0; i < 3; ++i) {
            const auto which = TSeparatorSetting(i);
            if (chars[size_t(i)] == SeparatorDefaults[size_t(i)] || SeparatorConflict(chars, which) == 0) continue;
            Refuse(read, SeparatorKeys[i], chars[size_t(i)]);
            *CharTarget(SeparatorKeys[i]) = SeparatorDefaults[size_t(i)];
            again = true;
        }
    }
}

// A NUL ends the value (no name or text of the program holds one), and a
// value ends before its trailing CRs: written back, they would be lost.
std::string ValueText(const std::string& raw, size_t limit) {
    // The cut comes before the CR trimming because shortening the text can leave a CR at its new
    // end.
    std::string v = raw.substr(0, std::min(raw.find('\0'), limit));
    while (!v.empty() && v.back() == '\r') v.pop_back();
    return v;
}

// Takes the text after the "=". A value that cannot be used leaves the setting as it was; only
// refused separators are recorded for the message.
void ApplyValue(int key, const std::string& line, TIniRead& read) {
    const KeyType type = Keys[key].type;
    const std::string raw = ValueText(line, std::string::npos);
    if (type == KeyType::String) {
        // TOOLMAC= with nothing after it keeps the default macro file, whereas an empty AUTOEXEC=,
        // SAVE= or LOAD= does clear its setting.
        const std::string value = ValueText(raw, StringLimit(key));
        if (key == KeyFormat) {
            // The first FORMAT= line drops the existing list and later ones add to it, so the file
            // replaces the defaults instead of extending them.
            if (!read.sawFormat) FormatList.clear();
            read.sawFormat = true;
            FormatList.push_back(value);
        } else if (key == KeyHist) {
            read.history.push_back(value);
        } else if (key != KeyToolmac || !value.empty()) {
            *StringTarget(key) = value;
        }
        return;
    }
    if (type == KeyType::Char) {
        // A control character would not survive the file's own line ends.
        if (raw.empty() || uint8_t(raw[0]) < 0x20) return;
        // Only the first character counts. The label prefix is free of the separator rules;
        // clashes between separators wait for RefuseClashingChars, since a later line may still
        // change one.
        if (key == KeyPrefix || UsableAsSeparator(SeparatorOf(key), raw[0])) {
            *CharTarget(key) = raw[0];
            return;
        }
        Refuse(read, key, raw[0]);
        return;
    }
    std::string v = raw;
    // The comment goes first, so that the blanks in front of it are then at the end and get
    // trimmed: "12 ; points" becomes "12".
    StripComment(v);
    TrimBlanks(v);
    if (type == KeyType::Flag) {
        // Looks for capital TRUE anywhere in the value; all other text, "true" and "1" included,
        // means off.
        const bool on = v.find("TRUE") != std::string::npos;
        *FlagTarget(key) = uint8_t(on && (key != KeyRdtsc || ProcessorIs586()));
        return;
    }
    double real = 0;
    int errpos = 0;
    StrToNumber(v, real, errpos);
    // An empty value is tested separately, so that it is not taken for a number.
    const bool realOk = !v.empty() && errpos == 0;
    if (type == KeyType::Real) {
        if (realOk) DefaultSettings.margins[key - KeyMttr] = real;
        return;
    }
    // Held in 64 bits to cover signed and unsigned 32-bit input alike. The low 32 bits are stored,
    // so "$FFFFFFFF" and "-1" both put -1 into an integer setting.
    int64_t n = 0;
    if (!ValueInteger(v, real, realOk, n)) return; // an unreadable number keeps the default
    if (type == KeyType::Colour)
        StoreColour(key, uint32_t(uint64_t(n) & 0xFFFFFFFFu));
    else if (key == KeyPorient)
        Host().SetPrinterOrientation(n == 1 ? 1 : 0);
    else if (int32_t* target = IntegerTarget(key))
        *target = int32_t(uint32_t(uint64_t(n) & 0xFFFFFFFFu));
}

// One line, of which at most MaxLineLength characters are kept; false at the end.
bool ReadLine(std::streambuf& in, std::string& line) {
    line.clear();
    int c = in.sbumpc();
    // End of input counts only before the first character, so a last line without a line end is
    // still returned.
    if (c == std::char_traits<char>::eof()) return false;
    while (c != std::char_traits<char>::eof() && c != '\n') {
        // Characters past the limit are still consumed, so the tail of an overlong line is not
        // mistaken for a new one.
        if (line.size() < MaxLineLength) line.push_back(char(c));
        c = in.sbumpc();
    }
    while (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

void HexColourText(uint32_t c, std::string& s) {
    static const char digits[] = "0123456789ABCDEF";
    s = "$";
    // Starts at the top four bits and so gives eight digits with leading zeros: the default grid
    // colour becomes "$00C0C0C0". ValueInteger reads this form back.
    for (int shift = 28; shift >= 0; shift -= 4) s.push_back(digits[(c >> shift) & 15u]);
}

// Two decimals with "." whatever the decimal character, so the file reads
// back on any setting.
void MarginText(double x, std::string& s) {
    // Huge values, infinities and NaN have no sensible two-decimal form and take the general one.
    if (!(std::fabs(x) < 1e13)) {
        GeneralNumberText(s, x);
        return;
    }
    int64_t n = 0;
    RealToInteger(x * 100.0, n);
    const bool negative = n < 0;
    const uint64_t u = uint64_t(negative ? -n : n);
    IntText(int64_t(u / 100), s);
    // The sign is added by hand because the whole part may be zero: -0.25 becomes 25 hundredths,
    // then "0", "-0" and finally "-0.25".
    if (negative) s.insert(0, "-");
    s.push_back('.');
    s.push_back(char('0' + u % 100 / 10));
    s.push_back(char('0' + u % 10));
}

void AppendKeyLine(std::string& out, int key, const std::string& value) {
    out += Keys[key].name;
    out += value;
    out += '\n';
}

// Adds one line for most keys, one per entry for FORMAT= and HIST=, and none for an unused key.
void AppendKey(std::string& out, int key) {
    std::string v;
    switch (Keys[key].type) {
    case KeyType::Flag: v = *FlagTarget(key) ? "TRUE" : "FALSE"; break;
    case KeyType::Char: v.assign(1, *CharTarget(key)); break;
    case KeyType::Colour: HexColourText(ColourValue(key), v); break;
    case KeyType::Real: MarginText(DefaultSettings.margins[key - KeyMttr], v); break;
    case KeyType::Integer:
        IntText(key == KeyPorient ? (Host().PrinterOrientation() == 1 ? 1 : 0) : *IntegerTarget(key), v);
        break;
    case KeyType::WrittenOnly:
        // TOOLGL= matches neither test and is written with an empty value.
        if (key == KeyStart) v = ExeDir;
        if (key == KeyScale) IntText(Host().ZoomPercent(), v);
        break;
    case KeyType::String:
        if (key == KeyFormat) {
            // An empty list writes no line at all, so the next read brings the default formats
            // back.
            for (const std::string& f : FormatList) AppendKeyLine(out, key, f);
            return;
        }
        if (key == KeyHist) {
            // The newest HSIZE= of them, as a read would keep them.
            const size_t keep = std::min(RecentFiles.size(), size_t(std::clamp<int32_t>(HistSize, 0, MaxRecentFiles)));
            // Written oldest first, the order in which ReadIniFile adds them again.
            for (auto f = RecentFiles.end() - ptrdiff_t(keep); f != RecentFiles.end(); ++f) AppendKeyLine(out, key, *f);
            return;
        }
        v = *StringTarget(key);
        break;
    case KeyType::Unused: return;
    }
    AppendKeyLine(out, key, v);
}

} // namespace

// If the link cannot be read, the folder becomes "./" and the stem "KRV".
void FindProgramDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    std::string dir = ec ? std::string(".") : exe.parent_path().string();
    const std::string name = ec ? std::string() : exe.filename().string();
    // Replaces the folder only; the stem still comes from the executable's name.
    if (const char* home = std::getenv("KRV_HOME"); home && *home) dir = home;
    if (dir.empty() || dir.back() != '/') dir += '/';
    ExeDir = dir.substr(0, MaxSettingText);
    const size_t dot = name.find('.');
    // Cuts at the first dot: "sheet.v2.bin" gives "sheet". A name without any dot gives "KRV", not
    // the name itself.
    ExeStem = dot == std::string::npos ? std::string("KRV") : name.substr(0, std::min<size_t>(dot, 12));
}

// Prefers the exact name, then a match that ignores case, such as "krv.ini" for "KRV.INI". If
// neither exists it still returns the wanted path, which WriteIniFile can then create.
std::string IniFileName() {
    const std::string wanted = ExeStem + ".INI";
    std::error_code ec;
    if (fs::exists(fs::path(ExeDir + wanted), ec)) return ExeDir + wanted;
    // An error while listing the folder ends the search quietly and falls through to the wanted
    // name.
    for (fs::directory_iterator it(fs::path(ExeDir), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (Upper(name) == Upper(wanted)) return ExeDir + name;
    }
    return ExeDir + wanted;
}

void InitDefaults() {
    // Has to come first, because the AUTOEXEC and macro paths below are built from ExeDir and
    // ExeStem.
    FindProgramDir();
    CurrencyPrefix = "$";
    CurrencySuffix = " ";

    // Clears every field first, so only those whose default differs from the empty state are set
    // below.
    DefaultSettings = TSheetSettings{};
    DefaultSettings.banding = 1;
    DefaultSettings.binOption = 1;
    DefaultSettings.labelPrefix = '\'';
    DefaultSettings.printScale = 100;
    DefaultSettings.rowsPerPage = 8192;
    for (int i = 0; i < 7; ++i) DefaultSettings.colours[i] = SheetColourDefaults[i];
    DefaultSettings.createdTime = -1;
    DefaultSettings.createdDate = 0;
    for (int i = 0; i < 6; ++i) DefaultSettings.margins[i] = 0.5;

    ShowTips = USDates = ShowQuickBar = ShowMacroBar = ShowStatusBar = 1;
    WinCtrl = PreOpen = 1;
    MdiMax = OldFileDialogs = 0;
    UseRdtsc = 0;
    UndoEnabled = MakeBackups = 1;
    PrintGridBlack = 0;
    PrintMono = 1;
    PrintFrame = 0;
    ArgSeparator = DefaultArgSeparator;
    ThousandsChar = DefaultThousandsChar;
    DecimalChar = DefaultDecimalChar;
    GridLineColor = 0x00C0C0C0;
    SaveDir.clear(); // the working folder, until a dialog chooses one
    LoadDir.clear();
    AutoexecFile = ExeDir + "AUTOEXEC.WKS";
    ToolbarMacroFile = ExeDir + ExeStem + ".MAC";
    HistSize = 5;
    GlobalFormat = 0x71;
    DefaultFontName = "Arial";
    DefaultFontSize = 12;
    PreloadLevel = 1;
    FormatList = DefaultFormatList;
    RecentFiles.clear();
    // Has to follow the separator assignments; ReadIniFile calls it again because the file may
    // change them.
    BuildCharSets();
}

// Returns a message naming the refused separators, or an empty string. A missing or unopened file
// is not reported: apart from the two folders cleared here, the settings stay as they were.
std::string ReadIniFile() {
    SaveDir.clear();
    LoadDir.clear();
    std::string refusals;
    // Only a regular file: opening a FIFO would wait for a writer.
    std::error_code ec;
    const std::string path = IniFileName();
    std::ifstream file;
    if (fs::is_regular_file(fs::path(path), ec)) file.open(path, std::ios::binary);
    if (file.is_open() && file.rdbuf()) {
        TIniRead read;
        std::string line;
        while (ReadLine(*file.rdbuf(), line)) {
            // Headings, blank lines and unknown keys give 0 and are skipped, and WriteIniFile does
            // not keep them.
            const int key = LookupIniKey(line);
            if (!key) continue;
            const KeyType type = Keys[key].type;
            if (type == KeyType::WrittenOnly || type == KeyType::Unused) continue;
            ApplyValue(key, line.substr(std::char_traits<char>::length(Keys[key].name)), read);
        }
        if (!read.sawFormat) FormatList = DefaultFormatList;
        // Added after the loop so that the final HSIZE= sets the limit. In file order, the last
        // HIST= line ends up newest.
        for (const std::string& f : read.history) AddRecentFile(f);
        // Must come before BuildCharSets below, which would otherwise run with characters that are
        // about to be reset.
        RefuseClashingChars(read);
        if (!read.refused.empty()) {
            refusals = read.refused.size() > 1 ? "Invalid values, defaults kept in " : "Invalid value, default kept in ";
            refusals += fs::path(path).filename().string() + ":";
            for (size_t i = 0; i < read.refused.size(); ++i) refusals += (i ? ", " : " ") + read.refused[i];
        }
    }
    BuildCharSets();
    return refusals;
}

// Returns an empty string on success, otherwise the error text, and then also raises the
// calculation error.
std::string WriteIniFile() {
    std::string text;
    for (const Section& section : WrittenSections()) {
        text += '\n';
        text += section.name;
        text += '\n';
        for (int key : section.keys) AppendKey(text, key);
    }

    const std::string path = FollowLinks(IniFileName());
    std::string backup = path;
    // Changes only the last letter, so KRV.INI is paired with KRV.INb in the same folder.
    backup.back() = 'b';
    std::string error = ReplaceFile(path, text, backup);
    if (!error.empty()) SetCalcError();
    return error;
}

// With PERIOD=1, 3.5 would show as 315 and read back as that.
bool UsableAsSeparator(TSeparatorSetting which, char c) {
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and
    // pass for control characters. A full stop is barred only as the argument separator.
    if (uint8_t(c) < 0x20 || (which == SepArgument && c == '.')) return false;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return false;
    return std::string_view("_+-*/^&=<>#@%!$:()[]{}\"").find(c) == std::string_view::npos;
}

// The three must also tell apart what they mark: with a decimal "," and the
// separator ",", @SUM(1,2) reads as 1.2.
int SeparatorConflict(const TSeparatorChars& chars, TSeparatorSetting which) {
    // Returns 0 when the character fits, SepUnusable when it can never serve, and otherwise one
    // bit for each setting it clashes with.
    const char c = chars[size_t(which)];
    if (!UsableAsSeparator(which, c)) return SepUnusable;
    int clashes = 0;
    for (int other = SepArgument; other <= SepDecimal; ++other) {
        // The argument and thousands separators may be the same character, as they are by default;
        // only the decimal character must differ from both.
        const bool shared = (which == SepArgument && other == SepThousands) || (which == SepThousands && other == SepArgument);
        if (other != which && !shared && chars[size_t(other)] == c) clashes |= 1 << other;
    }
    return clashes;
}

// The match is exact: capitals only, starting in the first column and with no blank before the
// "=". Returns 0 for no match, which is why the table's entry 0 is a dummy.
int LookupIniKey(const std::string& line) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return 0;
    const std::string_view head(line.data(), eq + 1);
    for (int k = 1; k <= KeyCount; ++k)
        if (head == Keys[k].name) return k;
    return 0;
}

void StripComment(std::string& s) {
    const size_t semi = s.find(';');
    if (semi != std::string::npos) s.erase(semi);
}

// With a limit of 3 and the list a, b, c, adding b gives a, c, b; adding d then drops a and leaves
// c, b, d.
void AddRecentFile(const std::string& name) {
    if (name.empty()) return;
    const std::string entry = name.substr(0, MaxSettingText);
    // Compares the shortened entry, because that is the form in which names are stored.
    RecentFiles.erase(std::remove(RecentFiles.begin(), RecentFiles.end(), entry), RecentFiles.end());
    RecentFiles.push_back(entry);
    // The limit comes from the file unchecked, so it is clamped before the cast; a negative one
    // counts as 0 and empties the list.
    const size_t keep = size_t(std::clamp<int32_t>(HistSize, 0, MaxRecentFiles));
    if (RecentFiles.size() > keep) RecentFiles.erase(RecentFiles.begin(), RecentFiles.end() - ptrdiff_t(keep));
}

} // namespace krv
