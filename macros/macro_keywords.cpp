#include "macros/macro_keywords.h"

namespace krv {

namespace {

constexpr int16_t N = RuleRepeat;

// Codes are written in octal: \024 is the command character, then the code
// characters; a key keyword's code is the key character alone.
constexpr std::array<TMacroKeyword, MacroKeywordCount + 1> Table = {{
    {"", 0, ""},
    // The main words.
    {"?", 0, "\024?0"},
    {"ABS", 0, "\030"},
    {"ALT", 0, "\012"},
    {"ANCHOR", 1, "\024x"},
    {"APPEND", 2, "\024\025A"},
    {"BEEP", N, "\024B"},
    {"BLANK", 1, "\0243"},
    {"BLOCKCASE", 2, "\024be"},
    {"BORDER", 2, "\024w"},
    {"BS", N, "\010"},
    {"CALC", 0, "\003"},
    {"CALL", 1, "\024C"},
    {"CHDIR", 1, "\024\025H"},
    {"CLOSE", 1, "\024\025C"},
    {"CLRSCR", 0, "\024\021"},
    {"COLWIDTH", 2, "\024a"},
    {"COPY", 2, "\0241"},
    {"COPYFORM", 2, "\024cf"},
    {"COPYINV", 2, "\024ci"},
    {"COPYSCALE", 3, "\024cs"},
    {"COPYTRANS", 2, "\024ct"},
    {"COPYVAL", 2, "\024cv"},
    {"DATABIN", 2, "\024db"},
    {"DATAFILL", 5, "\024df"},
    {"DATAFORM", 1, "\024do"},
    {"DATAGOAL", 4, "\024dg"},
    {"DATAMULREG", 4, "\024dm"},
    {"DATAPARSE", 1, "\024dp"},
    {"DATAQUERY", 3, "\024dq"},
    {"DATAREGRESS", 3, "\024dr"},
    {"DATASORT", 9, "\024ds"},
    {"DATATABLE", 3, "\024dt"},
    {"DEL", N, "\023"},
    {"DELAY", 1, "\024\001"},
    {"DELETECOL", 1, "\0245"},
    {"DELETEROW", 1, "\0247"},
    {"DN", N, "\020"},
    {"EDIT", 0, "\005"},
    {"EDITCOPY", 1, "\024ec"},
    {"EDITCUT", 1, "\024et"},
    {"EDITPASTE", 1, "\024ep"},
    {"END", 0, "\017"},
    {"ESC", N, "\033"},
    {"EXIT", N, "\024J"},
    {"FILECLOSE", 1, "\024fc"},
    {"FILEDOC", 2, "\024fd"},
    {"FILEERASE", 1, "\024fE"},
    {"FILEEXIT", 1, "\024fe"},
    {"FILEEXPORT", 3, "\024fx"},
    {"FILEFOCUS", 1, "\024ff"},
    {"FILEIMPORT", 3, "\024fi"},
    {"FILEMERGE", 4, "\024fm"},
    {"FILENEW", 0, "\024fn"},
    {"FILEOPEN", 1, "\024fo"},
    {"FILEPICK", 3, "\024fp"},
    {"FILERETRIEVE", 2, "\024fR"},
    {"FILESAVE", 0, "\024fs"},
    {"FILESAVEAS", 2, "\024fa"},
    {"FOR", 4, "\024\026"},
    {"GENADV", 1, "\024ha"},
    {"GENCOLOR", 4, "\024hc"},
    {"GENFONT", 1, "\024ht"},
    {"GENFORMAT", 1, "\024hf"},
    {"GENOPTION", 1, "\024ho"},
    {"GET", 1, "\024?1"},
    {"GOTO", 1, "\024@"},
    {"GOTOXY", 2, "\024\021"},
    {"GRAPH", 0, "\024gw"},
    {"GRAPHFONT", 2, "\024gf"},
    {"GRAPHHEADING", 2, "\024gh"},
    {"GRAPHLABEL", 3, "\024gl"},
    {"GRAPHLEGEND", 3, "\024gg"},
    {"GRAPHNAME", 2, "\024gn"},
    {"GRAPHOPTIONS", 2, "\024go"},
    {"GRAPHSCALE", 2, "\024gc"},
    {"GRAPHSERIES", 2, "\024gs"},
    {"GRAPHTYPE", 2, "\024gt"},
    {"GRAPHVIEW", 2, "\024gv"},
    {"HELP", 0, "\034"},
    {"HOME", 0, "\007"},
    {"IF", 1, "\024I"},
    {"INKEY", 1, "\024?1"},
    {"INLABEL", 2, "\024L"},
    {"INRANGE", 1, "\024n"},
    {"INS", 0, "\022"},
    {"INSERTCOL", 1, "\0244"},
    {"INSERTROW", 1, "\0246"},
    {"INVALUE", 2, "\024N"},
    {"JUMP", 1, "\024G"},
    {"LET", 2, "\024E"},
    {"LT", N, "\013"},
    {"MATADD", 3, "\024ma"},
    {"MATDET", 2, "\024md"},
    {"MATINV", 2, "\024mi"},
    {"MATLIN", 2, "\024ml"},
    {"MATMLT", 3, "\024mm"},
    {"MATSLV", 2, "\024me"},
    {"MATSUB", 3, "\024ms"},
    {"MENUCALL", 1, "\024Z"},
    {"MENUJUMP", 1, "\024M"},
    {"MKDIR", 1, "\024\025M"},
    {"MOVE", 2, "\0242"},
    {"NAME", 0, "\030"},
    {"NEXT", 0, "\024\027"},
    {"ONERROR", 1, "\0249"},
    {"OPEN", 3, "\024\025O"},
    {"PGDN", N, "\021"},
    {"PGLT", N, "\002"},
    {"PGRT", N, "\011"},
    {"PGUP", N, "\016"},
    {"PLAYWAVE", 2, "\024["},
    {"PRINTALL", 0, "\024pa"},
    {"PRINTBORDER", 2, "\024pb"},
    {"PRINTFILE", 2, "\024pn"},
    {"PRINTFOOT", 2, "\024pf"},
    {"PRINTGRAPH", 1, "\024pg"},
    {"PRINTHEAD", 2, "\024ph"},
    {"PRINTMARGIN", 1, "\024pm"},
    {"PRINTOPTION", 1, "\024po"},
    {"PRINTRANGE", 1, "\024pr"},
    {"QUIT", 0, "\024Q"},
    {"RANGEBUILD", 1, "\024bb"},
    {"RANGECOLOR", 3, "\024bc"},
    {"RANGECREATE", 2, "\024bn"},
    {"RANGEDELETE", 1, "\024bd"},
    {"RANGEFORMAT", 2, "\024bf"},
    {"RANGEJUSTIFY", 2, "\024bj"},
    {"RANGELOCK", 2, "\024bl"},
    {"RANGEPREFIX", 2, "\024bp"},
    {"RANGERESET", 0, "\024br"},
    {"RANGETABLE", 1, "\024bt"},
    {"RECALC", 1, "\024K"},
    {"REPLACE", 4, "\024bR"},
    {"RESTART", 0, "\024H"},
    {"RET", N, "\024R"},
    {"RMDIR", 1, "\024\025D"},
    {"ROWHEIGHT", 2, "\024r"},
    {"RT", N, "\004"},
    {"TONE", 2, "\024T"},
    {"UNDO", 0, "\024u"},
    {"UP", N, "\031"},
    {"UPDATE", N, "\024U"},
    {"VIEW", 1, "\024vv"},
    {"VIEWZOOM", 1, "\024vz"},
    {"WHILE", 2, "\024W"},
    {"WINDOW", 0, "\032"},
    {"WRITE", 2, "\024\025W"},
    {"WRITELN", 2, "\024\025F"},
    // The alternative words, with the codes of their main words.
    {"BACKSPACE", N, "\010"},
    {"BIGLEFT", N, "\002"},
    {"BIGRIGHT", N, "\011"},
    {"BRANCH", 1, "\024G"},
    {"BREAKOFF", 0, "\024\021"},
    {"BREAKON", 0, "\024n"},
    {"D", N, "\020"},
    {"DOWN", N, "\020"},
    {"ESCAPE", 0, "\033"},
    {"GETLABEL", 2, "\024L"},
    {"GETNUMBER", 2, "\024N"},
    {"L", N, "\013"},
    {"LEFT", N, "\013"},
    {"MENUBRANCH", 1, "\024M"},
    {"R", N, "\004"},
    {"RETURN", N, "\024R"},
    {"RIGHT", N, "\004"},
    {"U", N, "\031"},
    {"XDN", N, "\024\002"},
}};

constexpr bool RunSorted(int first, int last) {
    for (int i = first; i < last; ++i)
        if (!(Table[size_t(i)].name < Table[size_t(i + 1)].name)) return false;
    return true;
}
constexpr bool RowsWellFormed() {
    for (int i = 1; i <= MacroKeywordCount; ++i) {
        const TMacroKeyword& k = Table[size_t(i)];
        if (k.name.empty() || k.name.size() > 14 || k.code.empty() || k.code.size() > 6) return false;
        if (k.code[0] == MacroCommandChar ? k.code.size() < 2 : k.code.size() != 1) return false;
    }
    return true;
}
static_assert(RunSorted(1, MainKeywordCount), "the main words must be sorted");
static_assert(RunSorted(MainKeywordCount + 1, MacroKeywordCount), "the alternative words must be sorted");
static_assert(RowsWellFormed());

} // namespace

const std::array<TMacroKeyword, MacroKeywordCount + 1> MacroKeywords = Table;

int FindMacroKeyword(std::string_view word, int first, int last) {
    int lo = first, hi = last;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const std::string_view name = MacroKeywords[size_t(mid)].name;
        if (name == word) return mid;
        if (name < word)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

} // namespace krv
