#include "macros/macro_keywords.h"

#include <array>
#include <iterator>

namespace krv {

// The handlers of the commands, by the file that holds them.
// macros/macro_interpreter.cpp: the flow of control.
void CallCommand(char code);
void JumpCommand(char code);
void RetCommand(char code);
void RestartCommand(char code);
void ExitCommand(char code);
void QuitCommand(char code);
void IfCommand(char code);
void WhileCommand(char code);
void ForCommand(char code);
void NextCommand(char code);
void OnErrorCommand(char code);
void LetCommand(char code);
void RecalcCommand(char code);
void UpdateCommand(char code);
void DelayCommand(char code);
void BeepCommand(char code);
void NothingCommand(char code);
void UnknownWordCommand(char code);
// macros/sheet_commands.cpp: the single cell and range commands.
void CopyMoveCommand(char code);
void BlankCommand(char code);
void InsertDeleteCommand(char code);
void SizesCommand(char code);
void BorderCommand(char code);
void AnchorCommand(char code);
void GotoCommand(char code);
void DownKeepCommand(char code);
void UndoCommand(char code);
// macros/sheet_range_commands.cpp and sheet_data_commands.cpp: the families
// that read a second code character.
void ExecRangeFamily(char code);
void ExecCopyFamily(char code);
void ExecArrayFamily(char code);
void ExecClipboardFamily(char code);
void ExecDataFamily(char code);
void ExecViewFamily(char code);
void ExecSettingsFamily(char code);
// macros/file_commands.cpp, graph_print_commands.cpp: more such families.
void FileFamilyCommand(char code);
void TextFileFamilyCommand(char code);
void GraphFamilyCommand(char code);
void PrintFamilyCommand(char code);
// macros/input_commands.cpp: keys, input boxes, menus from cells and sound.
void KeyCommand(char code);
void AskCommand(char code);
void MenuCommand(char code);
void ToneCommand(char code);
void PlayWaveCommand(char code);

namespace {

constexpr int16_t N = RuleRepeat;

// Codes are written in octal: \024 is the command character, then the code
// characters; a key keyword's code is the key character alone and has no
// handler. A command's handler is the one of its first code character.
constexpr TMacroKeyword Table[] = {
    {"", 0, "", nullptr},
    // The main words.
    {"?", 0, "\024?0", KeyCommand},
    {"ABS", 0, "\030", nullptr},
    {"ALT", 0, "\012", nullptr},
    {"ANCHOR", 1, "\024x", AnchorCommand},
    {"APPEND", 2, "\024\025A", TextFileFamilyCommand},
    {"BEEP", N, "\024B", BeepCommand},
    {"BLANK", 1, "\0243", BlankCommand},
    {"BLOCKCASE", 2, "\024be", ExecRangeFamily},
    {"BORDER", 2, "\024w", BorderCommand},
    {"BS", N, "\010", nullptr},
    {"CALC", 0, "\003", nullptr},
    {"CALL", 1, "\024C", CallCommand},
    {"CHDIR", 1, "\024\025H", TextFileFamilyCommand},
    {"CLOSE", 1, "\024\025C", TextFileFamilyCommand},
    {"CLRSCR", 0, "\024\021", UnknownWordCommand},
    {"COLWIDTH", 2, "\024a", SizesCommand},
    {"COPY", 2, "\0241", CopyMoveCommand},
    {"COPYFORM", 2, "\024cf", ExecCopyFamily},
    {"COPYINV", 2, "\024ci", ExecCopyFamily},
    {"COPYSCALE", 3, "\024cs", ExecCopyFamily},
    {"COPYTRANS", 2, "\024ct", ExecCopyFamily},
    {"COPYVAL", 2, "\024cv", ExecCopyFamily},
    {"DATABIN", 2, "\024db", ExecDataFamily},
    {"DATAFILL", 5, "\024df", ExecDataFamily},
    {"DATAFORM", 1, "\024do", ExecDataFamily},
    {"DATAGOAL", 4, "\024dg", ExecDataFamily},
    {"DATAMULREG", 4, "\024dm", ExecDataFamily},
    {"DATAPARSE", 1, "\024dp", ExecDataFamily},
    {"DATAQUERY", 3, "\024dq", ExecDataFamily},
    {"DATAREGRESS", 3, "\024dr", ExecDataFamily},
    {"DATASORT", 9, "\024ds", ExecDataFamily},
    {"DATATABLE", 3, "\024dt", ExecDataFamily},
    {"DEL", N, "\023", nullptr},
    {"DELAY", 1, "\024\001", DelayCommand},
    {"DELETECOL", 1, "\0245", InsertDeleteCommand},
    {"DELETEROW", 1, "\0247", InsertDeleteCommand},
    {"DN", N, "\020", nullptr},
    {"EDIT", 0, "\005", nullptr},
    {"EDITCOPY", 1, "\024ec", ExecClipboardFamily},
    {"EDITCUT", 1, "\024et", ExecClipboardFamily},
    {"EDITPASTE", 1, "\024ep", ExecClipboardFamily},
    {"END", 0, "\017", nullptr},
    {"ESC", N, "\033", nullptr},
    {"EXIT", N, "\024J", ExitCommand},
    {"FILECLOSE", 1, "\024fc", FileFamilyCommand},
    {"FILEDOC", 2, "\024fd", FileFamilyCommand},
    {"FILEERASE", 1, "\024fE", FileFamilyCommand},
    {"FILEEXIT", 1, "\024fe", FileFamilyCommand},
    {"FILEEXPORT", 3, "\024fx", FileFamilyCommand},
    {"FILEFOCUS", 1, "\024ff", FileFamilyCommand},
    {"FILEIMPORT", 3, "\024fi", FileFamilyCommand},
    {"FILEMERGE", 4, "\024fm", FileFamilyCommand},
    {"FILENEW", 0, "\024fn", FileFamilyCommand},
    {"FILEOPEN", 1, "\024fo", FileFamilyCommand},
    {"FILEPICK", 3, "\024fp", FileFamilyCommand},
    {"FILERETRIEVE", 2, "\024fR", FileFamilyCommand},
    {"FILESAVE", 0, "\024fs", FileFamilyCommand},
    {"FILESAVEAS", 2, "\024fa", FileFamilyCommand},
    {"FOR", 4, "\024\026", ForCommand},
    {"GENADV", 1, "\024ha", ExecSettingsFamily},
    {"GENCOLOR", 4, "\024hc", ExecSettingsFamily},
    {"GENFONT", 1, "\024ht", ExecSettingsFamily},
    {"GENFORMAT", 1, "\024hf", ExecSettingsFamily},
    {"GENOPTION", 1, "\024ho", ExecSettingsFamily},
    {"GET", 1, "\024?1", KeyCommand},
    {"GOTO", 1, "\024@", GotoCommand},
    {"GOTOXY", 2, "\024\021", UnknownWordCommand},
    {"GRAPH", 0, "\024gw", GraphFamilyCommand},
    {"GRAPHFONT", 2, "\024gf", GraphFamilyCommand},
    {"GRAPHHEADING", 2, "\024gh", GraphFamilyCommand},
    {"GRAPHLABEL", 3, "\024gl", GraphFamilyCommand},
    {"GRAPHLEGEND", 3, "\024gg", GraphFamilyCommand},
    {"GRAPHNAME", 2, "\024gn", GraphFamilyCommand},
    {"GRAPHOPTIONS", 2, "\024go", GraphFamilyCommand},
    {"GRAPHSCALE", 2, "\024gc", GraphFamilyCommand},
    {"GRAPHSERIES", 2, "\024gs", GraphFamilyCommand},
    {"GRAPHTYPE", 2, "\024gt", GraphFamilyCommand},
    {"GRAPHVIEW", 2, "\024gv", GraphFamilyCommand},
    {"HELP", 0, "\034", nullptr},
    {"HOME", 0, "\007", nullptr},
    {"IF", 1, "\024I", IfCommand},
    {"INKEY", 1, "\024?1", KeyCommand},
    {"INLABEL", 2, "\024L", AskCommand},
    {"INRANGE", 1, "\024n", NothingCommand},
    {"INS", 0, "\022", nullptr},
    {"INSERTCOL", 1, "\0244", InsertDeleteCommand},
    {"INSERTROW", 1, "\0246", InsertDeleteCommand},
    {"INVALUE", 2, "\024N", AskCommand},
    {"JUMP", 1, "\024G", JumpCommand},
    {"LET", 2, "\024E", LetCommand},
    {"LT", N, "\013", nullptr},
    {"MATADD", 3, "\024ma", ExecArrayFamily},
    {"MATDET", 2, "\024md", ExecArrayFamily},
    {"MATINV", 2, "\024mi", ExecArrayFamily},
    {"MATLIN", 2, "\024ml", ExecArrayFamily},
    {"MATMLT", 3, "\024mm", ExecArrayFamily},
    {"MATSLV", 2, "\024me", ExecArrayFamily},
    {"MATSUB", 3, "\024ms", ExecArrayFamily},
    {"MENUCALL", 1, "\024Z", CallCommand},
    {"MENUJUMP", 1, "\024M", MenuCommand},
    {"MKDIR", 1, "\024\025M", TextFileFamilyCommand},
    {"MOVE", 2, "\0242", CopyMoveCommand},
    {"NAME", 0, "\030", nullptr},
    {"NEXT", 0, "\024\027", NextCommand},
    {"ONERROR", 1, "\0249", OnErrorCommand},
    {"OPEN", 3, "\024\025O", TextFileFamilyCommand},
    {"PGDN", N, "\021", nullptr},
    {"PGLT", N, "\002", nullptr},
    {"PGRT", N, "\011", nullptr},
    {"PGUP", N, "\016", nullptr},
    {"PLAYWAVE", 2, "\024[", PlayWaveCommand},
    {"PRINTALL", 0, "\024pa", PrintFamilyCommand},
    {"PRINTBORDER", 2, "\024pb", PrintFamilyCommand},
    {"PRINTFILE", 2, "\024pn", PrintFamilyCommand},
    {"PRINTFOOT", 2, "\024pf", PrintFamilyCommand},
    {"PRINTGRAPH", 1, "\024pg", PrintFamilyCommand},
    {"PRINTHEAD", 2, "\024ph", PrintFamilyCommand},
    {"PRINTMARGIN", 1, "\024pm", PrintFamilyCommand},
    {"PRINTOPTION", 1, "\024po", PrintFamilyCommand},
    {"PRINTRANGE", 1, "\024pr", PrintFamilyCommand},
    {"QUIT", 0, "\024Q", QuitCommand},
    {"RANGEBUILD", 1, "\024bb", ExecRangeFamily},
    {"RANGECOLOR", 3, "\024bc", ExecRangeFamily},
    {"RANGECREATE", 2, "\024bn", ExecRangeFamily},
    {"RANGEDELETE", 1, "\024bd", ExecRangeFamily},
    {"RANGEFORMAT", 2, "\024bf", ExecRangeFamily},
    {"RANGEJUSTIFY", 2, "\024bj", ExecRangeFamily},
    {"RANGELOCK", 2, "\024bl", ExecRangeFamily},
    {"RANGEPREFIX", 2, "\024bp", ExecRangeFamily},
    {"RANGERESET", 0, "\024br", ExecRangeFamily},
    {"RANGETABLE", 1, "\024bt", ExecRangeFamily},
    {"RECALC", 1, "\024K", RecalcCommand},
    {"REPLACE", 4, "\024bR", ExecRangeFamily},
    {"RESTART", 0, "\024H", RestartCommand},
    {"RET", N, "\024R", RetCommand},
    {"RMDIR", 1, "\024\025D", TextFileFamilyCommand},
    {"ROWHEIGHT", 2, "\024r", SizesCommand},
    {"RT", N, "\004", nullptr},
    {"TONE", 2, "\024T", ToneCommand},
    {"UNDO", 0, "\024u", UndoCommand},
    {"UP", N, "\031", nullptr},
    {"UPDATE", N, "\024U", UpdateCommand},
    {"VIEW", 1, "\024vv", ExecViewFamily},
    {"VIEWZOOM", 1, "\024vz", ExecViewFamily},
    {"WHILE", 2, "\024W", WhileCommand},
    {"WINDOW", 0, "\032", nullptr},
    {"WRITE", 2, "\024\025W", TextFileFamilyCommand},
    {"WRITELN", 2, "\024\025F", TextFileFamilyCommand},
    // The alternative words, with the codes of their main words.
    {"BACKSPACE", N, "\010", nullptr},
    {"BIGLEFT", N, "\002", nullptr},
    {"BIGRIGHT", N, "\011", nullptr},
    {"BRANCH", 1, "\024G", JumpCommand},
    {"BREAKOFF", 0, "\024\021", UnknownWordCommand},
    {"BREAKON", 0, "\024n", NothingCommand},
    {"D", N, "\020", nullptr},
    {"DOWN", N, "\020", nullptr},
    {"ESCAPE", 0, "\033", nullptr},
    {"GETLABEL", 2, "\024L", AskCommand},
    {"GETNUMBER", 2, "\024N", AskCommand},
    {"L", N, "\013", nullptr},
    {"LEFT", N, "\013", nullptr},
    {"MENUBRANCH", 1, "\024M", MenuCommand},
    {"R", N, "\004", nullptr},
    {"RETURN", N, "\024R", RetCommand},
    {"RIGHT", N, "\004", nullptr},
    {"U", N, "\031", nullptr},
    {"XDN", N, "\024\002", DownKeepCommand},
};

constexpr int Words = int(std::size(Table)) - 1;
// The last of the main words.
constexpr int MainWords = 148;

constexpr bool RunSorted(int first, int last) {
    for (int i = first; i < last; ++i)
        if (!(Table[size_t(i)].name < Table[size_t(i + 1)].name)) return false;
    return true;
}
constexpr bool RowsWellFormed() {
    for (int i = 1; i <= Words; ++i) {
        const TMacroKeyword& k = Table[size_t(i)];
        if (k.name.empty() || k.name.size() > 14 || k.code.empty() || k.code.size() > 6) return false;
        const bool command = k.code[0] == MacroCommandChar;
        if (command ? k.code.size() < 2 : k.code.size() != 1) return false;
        if (command != (k.handler != nullptr)) return false;
    }
    return true;
}
// The handler of each first code character, from the rows.
constexpr std::array<TMacroHandler, 256> HandlerIndex() {
    std::array<TMacroHandler, 256> index{};
    for (int i = 1; i <= Words; ++i)
        if (const TMacroKeyword& k = Table[size_t(i)]; k.handler) index[uint8_t(k.code[1])] = k.handler;
    return index;
}
constexpr std::array<TMacroHandler, 256> Handlers = HandlerIndex();
// Words whose codes start alike run one handler.
constexpr bool OneHandlerPerCode() {
    for (int i = 1; i <= Words; ++i)
        if (const TMacroKeyword& k = Table[size_t(i)]; k.handler && Handlers[uint8_t(k.code[1])] != k.handler)
            return false;
    return true;
}
// The codes the translator and the menus write themselves.
constexpr bool CodesOfTheirOwnRun() {
    for (const char code : {MacroCode::Call, MacroSyntaxCode})
        if (!Handlers[uint8_t(code)]) return false;
    return true;
}
static_assert(RunSorted(1, MainWords), "the main words must be sorted");
static_assert(RunSorted(MainWords + 1, Words), "the alternative words must be sorted");
static_assert(RowsWellFormed(), "a key word has no handler, a command word has one");
static_assert(OneHandlerPerCode(), "words whose codes start alike must run one handler");
static_assert(CodesOfTheirOwnRun(), "the codes the translator writes must have handlers");

} // namespace

const int MacroKeywordCount = Words;
const int MainKeywordCount = MainWords;
const std::span<const TMacroKeyword> MacroKeywords = Table;

TMacroHandler MacroCommandHandler(char code) { return Handlers[uint8_t(code)]; }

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
