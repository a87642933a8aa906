/*
 * Maps the words of the macro language to the codes of a coded line, and those codes to the
 * functions that run them. Two word tables are joined at compile time into one numbered table, and
 * an index from first code character to handler is derived from it; the static_asserts stop the
 * build when a row breaks the rules the lookups rely on. At run time FindMacroKeyword gives the
 * row of a word, whose code goes into the line, and MacroCommandHandler turns the character after
 * the command character into a function. The data is constant, so lookups may come in any order.
 */
#include "macros/macro_keywords.h"

#include <array>
#include <iterator>

namespace krv {

// The handlers of the commands, by the file that holds them.
#define KRV_MACRO_HANDLERS(X) \
    /* macros/macro_interpreter.cpp: the flow of control. */ \
    X(CallCommand) \
    X(JumpCommand) \
    X(RetCommand) \
    X(RestartCommand) \
    X(ExitCommand) \
    X(QuitCommand) \
    X(IfCommand) \
    X(WhileCommand) \
    X(ForCommand) \
    X(NextCommand) \
    X(OnErrorCommand) \
    X(LetCommand) \
    X(RecalcCommand) \
    X(UpdateCommand) \
    X(DelayCommand) \
    X(BeepCommand) \
    X(NothingCommand) \
    X(UnknownWordCommand) \
    /* macros/sheet_commands.cpp: the single cell and range commands. */ \
    X(CopyMoveCommand) \
    X(BlankCommand) \
    X(InsertDeleteCommand) \
    X(SizesCommand) \
    X(BorderCommand) \
    X(AnchorCommand) \
    X(GotoCommand) \
    X(DownKeepCommand) \
    X(UndoCommand) \
    /* macros/sheet_range_commands.cpp and sheet_data_commands.cpp: the families */ \
    /* that read a second code character. */ \
    X(ExecRangeFamily) \
    X(ExecCopyFamily) \
    X(ExecArrayFamily) \
    X(ExecClipboardFamily) \
    X(ExecDataFamily) \
    X(ExecViewFamily) \
    X(ExecSettingsFamily) \
    /* macros/file_commands.cpp, graph_print_commands.cpp: more such families. */ \
    X(FileFamilyCommand) \
    X(TextFileFamilyCommand) \
    X(GraphFamilyCommand) \
    X(PrintFamilyCommand) \
    /* macros/input_commands.cpp: keys, input boxes, menus from cells and sound. */ \
    X(KeyCommand) \
    X(AskCommand) \
    X(MenuCommand) \
    X(ToneCommand) \
    X(PlayWaveCommand)

// Declares the handlers in the enclosing namespace, because other files define them. Their
// signature must stay that of TMacroHandler, or the address table near the end of the file no
// longer compiles.
#define KRV_DECLARE_HANDLER(name) void name(char code);
KRV_MACRO_HANDLERS(KRV_DECLARE_HANDLER)
#undef KRV_DECLARE_HANDLER

// A row names its handler by this number, so that the table's checks compare
// numbers: function addresses are no constant expressions where the compiler
// keeps null checks (the sanitizers).
#define KRV_HANDLER_ID(name) name,
enum class TMacroRun : uint8_t { None, KRV_MACRO_HANDLERS(KRV_HANDLER_ID) };
#undef KRV_HANDLER_ID

namespace {

// Short form for the rows whose arguments are a count, not data. The translator joins the
// arguments into one expression and writes the code that many times: {DN 3} becomes \020\020\020,
// and {DN} alone gives one \020. Commands may repeat too, so {BEEP 2} becomes \024B\024B.
constexpr int16_t N = RuleRepeat;

// Codes are written in octal: \024 is the command character, then the code
// characters; a key keyword's code is the key character alone and has no
// handler. A command's handler is the one of its first code character.
// The main words.
constexpr TMacroKeyword MainTable[] = {
    {"?", 0, "\024?0", TMacroRun::KeyCommand},
    {"ABS", 0, "\030", TMacroRun::None},
    {"ALT", 0, "\012", TMacroRun::None},
    {"ANCHOR", 1, "\024x", TMacroRun::AnchorCommand},
    {"APPEND", 2, "\024\025A", TMacroRun::TextFileFamilyCommand},
    {"BEEP", N, "\024B", TMacroRun::BeepCommand},
    {"BLANK", 1, "\0243", TMacroRun::BlankCommand},
    {"BLOCKCASE", 2, "\024be", TMacroRun::ExecRangeFamily},
    {"BORDER", 2, "\024w", TMacroRun::BorderCommand},
    {"BS", N, "\010", TMacroRun::None},
    {"CALC", 0, "\003", TMacroRun::None},
    {"CALL", 1, "\024C", TMacroRun::CallCommand},
    {"CHDIR", 1, "\024\025H", TMacroRun::TextFileFamilyCommand},
    {"CLOSE", 1, "\024\025C", TMacroRun::TextFileFamilyCommand},
    {"CLRSCR", 0, "\024\021", TMacroRun::UnknownWordCommand},
    {"COLWIDTH", 2, "\024a", TMacroRun::SizesCommand},
    {"COPY", 2, "\0241", TMacroRun::CopyMoveCommand},
    {"COPYFORM", 2, "\024cf", TMacroRun::ExecCopyFamily},
    {"COPYINV", 2, "\024ci", TMacroRun::ExecCopyFamily},
    {"COPYSCALE", 3, "\024cs", TMacroRun::ExecCopyFamily},
    {"COPYTRANS", 2, "\024ct", TMacroRun::ExecCopyFamily},
    {"COPYVAL", 2, "\024cv", TMacroRun::ExecCopyFamily},
    {"DATABIN", 2, "\024db", TMacroRun::ExecDataFamily},
    {"DATAFILL", 5, "\024df", TMacroRun::ExecDataFamily},
    {"DATAFORM", 1, "\024do", TMacroRun::ExecDataFamily},
    {"DATAGOAL", 4, "\024dg", TMacroRun::ExecDataFamily},
    {"DATAMULREG", 4, "\024dm", TMacroRun::ExecDataFamily},
    {"DATAPARSE", 1, "\024dp", TMacroRun::ExecDataFamily},
    {"DATAQUERY", 3, "\024dq", TMacroRun::ExecDataFamily},
    {"DATAREGRESS", 3, "\024dr", TMacroRun::ExecDataFamily},
    {"DATASORT", 9, "\024ds", TMacroRun::ExecDataFamily},
    {"DATATABLE", 3, "\024dt", TMacroRun::ExecDataFamily},
    {"DEL", N, "\023", TMacroRun::None},
    {"DELAY", 1, "\024\001", TMacroRun::DelayCommand},
    {"DELETECOL", 1, "\0245", TMacroRun::InsertDeleteCommand},
    {"DELETEROW", 1, "\0247", TMacroRun::InsertDeleteCommand},
    {"DN", N, "\020", TMacroRun::None},
    {"EDIT", 0, "\005", TMacroRun::None},
    {"EDITCOPY", 1, "\024ec", TMacroRun::ExecClipboardFamily},
    {"EDITCUT", 1, "\024et", TMacroRun::ExecClipboardFamily},
    {"EDITPASTE", 1, "\024ep", TMacroRun::ExecClipboardFamily},
    {"END", 0, "\017", TMacroRun::None},
    {"ESC", N, "\033", TMacroRun::None},
    {"EXIT", N, "\024J", TMacroRun::ExitCommand},
    {"FILECLOSE", 1, "\024fc", TMacroRun::FileFamilyCommand},
    {"FILEDOC", 2, "\024fd", TMacroRun::FileFamilyCommand},
    {"FILEERASE", 1, "\024fE", TMacroRun::FileFamilyCommand},
    {"FILEEXIT", 1, "\024fe", TMacroRun::FileFamilyCommand},
    {"FILEEXPORT", 3, "\024fx", TMacroRun::FileFamilyCommand},
    {"FILEFOCUS", 1, "\024ff", TMacroRun::FileFamilyCommand},
    {"FILEIMPORT", 3, "\024fi", TMacroRun::FileFamilyCommand},
    {"FILEMERGE", 4, "\024fm", TMacroRun::FileFamilyCommand},
    {"FILENEW", 0, "\024fn", TMacroRun::FileFamilyCommand},
    {"FILEOPEN", 1, "\024fo", TMacroRun::FileFamilyCommand},
    {"FILEPICK", 3, "\024fp", TMacroRun::FileFamilyCommand},
    {"FILERETRIEVE", 2, "\024fR", TMacroRun::FileFamilyCommand},
    {"FILESAVE", 0, "\024fs", TMacroRun::FileFamilyCommand},
    {"FILESAVEAS", 2, "\024fa", TMacroRun::FileFamilyCommand},
    {"FOR", 4, "\024\026", TMacroRun::ForCommand},
    {"GENADV", 1, "\024ha", TMacroRun::ExecSettingsFamily},
    {"GENCOLOR", 4, "\024hc", TMacroRun::ExecSettingsFamily},
    {"GENFONT", 1, "\024ht", TMacroRun::ExecSettingsFamily},
    {"GENFORMAT", 1, "\024hf", TMacroRun::ExecSettingsFamily},
    {"GENOPTION", 1, "\024ho", TMacroRun::ExecSettingsFamily},
    {"GET", 1, "\024?1", TMacroRun::KeyCommand},
    {"GOTO", 1, "\024@", TMacroRun::GotoCommand},
    {"GOTOXY", 2, "\024\021", TMacroRun::UnknownWordCommand},
    {"GRAPH", 0, "\024gw", TMacroRun::GraphFamilyCommand},
    {"GRAPHFONT", 2, "\024gf", TMacroRun::GraphFamilyCommand},
    {"GRAPHHEADING", 2, "\024gh", TMacroRun::GraphFamilyCommand},
    {"GRAPHLABEL", 3, "\024gl", TMacroRun::GraphFamilyCommand},
    {"GRAPHLEGEND", 3, "\024gg", TMacroRun::GraphFamilyCommand},
    {"GRAPHNAME", 2, "\024gn", TMacroRun::GraphFamilyCommand},
    {"GRAPHOPTIONS", 2, "\024go", TMacroRun::GraphFamilyCommand},
    {"GRAPHSCALE", 2, "\024gc", TMacroRun::GraphFamilyCommand},
    {"GRAPHSERIES", 2, "\024gs", TMacroRun::GraphFamilyCommand},
    {"GRAPHTYPE", 2, "\024gt", TMacroRun::GraphFamilyCommand},
    {"GRAPHVIEW", 2, "\024gv", TMacroRun::GraphFamilyCommand},
    {"HELP", 0, "\034", TMacroRun::None},
    {"HOME", 0, "\007", TMacroRun::None},
    {"IF", 1, "\024I", TMacroRun::IfCommand},
    {"INKEY", 1, "\024?1", TMacroRun::KeyCommand},
    {"INLABEL", 2, "\024L", TMacroRun::AskCommand},
    {"INRANGE", 1, "\024n", TMacroRun::NothingCommand},
    {"INS", 0, "\022", TMacroRun::None},
    {"INSERTCOL", 1, "\0244", TMacroRun::InsertDeleteCommand},
    {"INSERTROW", 1, "\0246", TMacroRun::InsertDeleteCommand},
    {"INVALUE", 2, "\024N", TMacroRun::AskCommand},
    {"JUMP", 1, "\024G", TMacroRun::JumpCommand},
    {"LET", 2, "\024E", TMacroRun::LetCommand},
    {"LT", N, "\013", TMacroRun::None},
    {"MATADD", 3, "\024ma", TMacroRun::ExecArrayFamily},
    {"MATDET", 2, "\024md", TMacroRun::ExecArrayFamily},
    {"MATINV", 2, "\024mi", TMacroRun::ExecArrayFamily},
    {"MATLIN", 2, "\024ml", TMacroRun::ExecArrayFamily},
    {"MATMLT", 3, "\024mm", TMacroRun::ExecArrayFamily},
    {"MATSLV", 2, "\024me", TMacroRun::ExecArrayFamily},
    {"MATSUB", 3, "\024ms", TMacroRun::ExecArrayFamily},
    {"MENUCALL", 1, "\024Z", TMacroRun::CallCommand},
    {"MENUJUMP", 1, "\024M", TMacroRun::MenuCommand},
    {"MKDIR", 1, "\024\025M", TMacroRun::TextFileFamilyCommand},
    {"MOVE", 2, "\0242", TMacroRun::CopyMoveCommand},
    {"NAME", 0, "\030", TMacroRun::None},
    {"NEXT", 0, "\024\027", TMacroRun::NextCommand},
    {"ONERROR", 1, "\0249", TMacroRun::OnErrorCommand},
    {"OPEN", 3, "\024\025O", TMacroRun::TextFileFamilyCommand},
    {"PGDN", N, "\021", TMacroRun::None},
    {"PGLT", N, "\002", TMacroRun::None},
    {"PGRT", N, "\011", TMacroRun::None},
    {"PGUP", N, "\016", TMacroRun::None},
    {"PLAYWAVE", 2, "\024[", TMacroRun::PlayWaveCommand},
    {"PRINTALL", 0, "\024pa", TMacroRun::PrintFamilyCommand},
    {"PRINTBORDER", 2, "\024pb", TMacroRun::PrintFamilyCommand},
    {"PRINTFILE", 2, "\024pn", TMacroRun::PrintFamilyCommand},
    {"PRINTFOOT", 2, "\024pf", TMacroRun::PrintFamilyCommand},
    {"PRINTGRAPH", 1, "\024pg", TMacroRun::PrintFamilyCommand},
    {"PRINTHEAD", 2, "\024ph", TMacroRun::PrintFamilyCommand},
    {"PRINTMARGIN", 1, "\024pm", TMacroRun::PrintFamilyCommand},
    {"PRINTOPTION", 1, "\024po", TMacroRun::PrintFamilyCommand},
    {"PRINTRANGE", 1, "\024pr", TMacroRun::PrintFamilyCommand},
    {"QUIT", 0, "\024Q", TMacroRun::QuitCommand},
    {"RANGEBUILD", 1, "\024bb", TMacroRun::ExecRangeFamily},
    {"RANGECOLOR", 3, "\024bc", TMacroRun::ExecRangeFamily},
    {"RANGECREATE", 2, "\024bn", TMacroRun::ExecRangeFamily},
    {"RANGEDELETE", 1, "\024bd", TMacroRun::ExecRangeFamily},
    {"RANGEFORMAT", 2, "\024bf", TMacroRun::ExecRangeFamily},
    {"RANGEJUSTIFY", 2, "\024bj", TMacroRun::ExecRangeFamily},
    {"RANGELOCK", 2, "\024bl", TMacroRun::ExecRangeFamily},
    {"RANGEPREFIX", 2, "\024bp", TMacroRun::ExecRangeFamily},
    {"RANGERESET", 0, "\024br", TMacroRun::ExecRangeFamily},
    {"RANGETABLE", 1, "\024bt", TMacroRun::ExecRangeFamily},
    {"RECALC", 1, "\024K", TMacroRun::RecalcCommand},
    {"REPLACE", 4, "\024bR", TMacroRun::ExecRangeFamily},
    {"RESTART", 0, "\024H", TMacroRun::RestartCommand},
    {"RET", N, "\024R", TMacroRun::RetCommand},
    {"RMDIR", 1, "\024\025D", TMacroRun::TextFileFamilyCommand},
    {"ROWHEIGHT", 2, "\024r", TMacroRun::SizesCommand},
    {"RT", N, "\004", TMacroRun::None},
    {"TONE", 2, "\024T", TMacroRun::ToneCommand},
    {"UNDO", 0, "\024u", TMacroRun::UndoCommand},
    {"UP", N, "\031", TMacroRun::None},
    {"UPDATE", N, "\024U", TMacroRun::UpdateCommand},
    {"VIEW", 1, "\024vv", TMacroRun::ExecViewFamily},
    {"VIEWZOOM", 1, "\024vz", TMacroRun::ExecViewFamily},
    {"WHILE", 2, "\024W", TMacroRun::WhileCommand},
    {"WINDOW", 0, "\032", TMacroRun::None},
    {"WRITE", 2, "\024\025W", TMacroRun::TextFileFamilyCommand},
    {"WRITELN", 2, "\024\025F", TMacroRun::TextFileFamilyCommand},
};
// The alternative words, with the codes of their main words.
constexpr TMacroKeyword AlternativeTable[] = {
    {"BACKSPACE", N, "\010", TMacroRun::None},
    {"BIGLEFT", N, "\002", TMacroRun::None},
    {"BIGRIGHT", N, "\011", TMacroRun::None},
    {"BRANCH", 1, "\024G", TMacroRun::JumpCommand},
    {"BREAKOFF", 0, "\024\021", TMacroRun::UnknownWordCommand},
    {"BREAKON", 0, "\024n", TMacroRun::NothingCommand},
    {"D", N, "\020", TMacroRun::None},
    {"DOWN", N, "\020", TMacroRun::None},
    {"ESCAPE", 0, "\033", TMacroRun::None},
    {"GETLABEL", 2, "\024L", TMacroRun::AskCommand},
    {"GETNUMBER", 2, "\024N", TMacroRun::AskCommand},
    {"L", N, "\013", TMacroRun::None},
    {"LEFT", N, "\013", TMacroRun::None},
    {"MENUBRANCH", 1, "\024M", TMacroRun::MenuCommand},
    {"R", N, "\004", TMacroRun::None},
    {"RETURN", N, "\024R", TMacroRun::RetCommand},
    {"RIGHT", N, "\004", TMacroRun::None},
    {"U", N, "\031", TMacroRun::None},
    {"XDN", N, "\024\002", TMacroRun::DownKeepCommand},
};

// Taken from the table itself, so a new row moves the border between the two runs without a number
// to update by hand.
constexpr int MainWords = int(std::size(MainTable));
constexpr int Words = MainWords + int(std::size(AlternativeTable));

// Row 0 unused, then the main words, then the alternative words.
constexpr std::array<TMacroKeyword, size_t(Words) + 1> Joined() {
    // The braces matter: they leave row 0 with an empty name, an empty code and TMacroRun::None,
    // so the real rows start at 1 and 0 is free to mean "not found". The main words have to be
    // copied first, since MainWords marks where they end.
    std::array<TMacroKeyword, size_t(Words) + 1> rows{};
    size_t i = 1;
    for (const TMacroKeyword& k : MainTable) rows[i++] = k;
    for (const TMacroKeyword& k : AlternativeTable) rows[i++] = k;
    return rows;
}
constexpr std::array<TMacroKeyword, size_t(Words) + 1> Table = Joined();

// Compares neighbours, the last pair being last - 1 and last, so no row outside the run is read.
// The test is strictly "less", so a word entered twice in one run fails as well. A word that
// begins another one comes first, as COPY does before COPYFORM.
constexpr bool RunSorted(int first, int last) {
    for (int i = first; i < last; ++i)
        if (!(Table[size_t(i)].name < Table[size_t(i + 1)].name)) return false;
    return true;
}
// Checks the shape the code below depends on: a row with a handler has a second code character to
// index by, and a key has a single character and no handler. Row 0 is left out because its empty
// name would fail.
constexpr bool RowsWellFormed() {
    for (int i = 1; i <= Words; ++i) {
        const TMacroKeyword& k = Table[size_t(i)];
        if (k.name.empty() || k.name.size() > 14 || k.code.empty() || k.code.size() > 6) return false;
        // An octal escape takes at most three digits, so "\0243" in the BLANK row is the command
        // character followed by the character 3, two characters in all. Writing the escape with
        // fewer digits would swallow the digit that follows.
        const bool command = k.code[0] == MacroCommandChar;
        if (command ? k.code.size() < 2 : k.code.size() != 1) return false;
        if (command != (k.run != TMacroRun::None)) return false;
    }
    return true;
}
// The handler of each first code character, from the rows.
constexpr std::array<TMacroRun, 256> HandlerIndex() {
    // Starts with TMacroRun::None, the value 0, in all 256 places; a code character that no row
    // claims keeps it and so ends up as a null handler.
    std::array<TMacroRun, 256> index{};
    // Key rows are passed over, as they have no second character to index by. The cast to uint8_t
    // keeps the index within 0 to 255 even where char is signed. Rows that share a code character
    // overwrite one another, so the last one stays; GET, INKEY and ? all write KeyCommand under
    // the question mark.
    for (int i = 1; i <= Words; ++i)
        if (const TMacroKeyword& k = Table[size_t(i)]; k.run != TMacroRun::None) index[uint8_t(k.code[1])] = k.run;
    return index;
}
constexpr std::array<TMacroRun, 256> Handlers = HandlerIndex();
// Words whose codes start alike run one handler.
constexpr bool OneHandlerPerCode() {
    // The index holds the last row's handler for a code character, so one comparison per row is
    // enough to find two rows that disagree. Giving a new word the code \024fz with a handler
    // other than FileFamilyCommand, for example, would fail here, because the f rows already
    // belong to that family.
    for (int i = 1; i <= Words; ++i)
        if (const TMacroKeyword& k = Table[size_t(i)]; k.run != TMacroRun::None && Handlers[uint8_t(k.code[1])] != k.run)
            return false;
    return true;
}
// The codes the translator and the menus write themselves.
constexpr bool CodesOfTheirOwnRun() {
    // These codes get their handlers from ordinary rows: C from CALL, and MacroSyntaxCode, 17 or
    // octal 021, from CLRSCR, GOTOXY and BREAKOFF. Removing those three rows would leave a syntax
    // error in the line without a handler, and this check stops the build first.
    for (const char code : {MacroCode::Call, MacroSyntaxCode})
        if (Handlers[uint8_t(code)] == TMacroRun::None) return false;
    return true;
}
// FindMacroKeyword halves its range by comparing names, so a word out of order could be missed
// although it is in the table.
static_assert(RunSorted(1, MainWords), "the main words must be sorted");
// The runs are sorted separately and not as a whole: WRITELN is followed by BACKSPACE. A search
// must therefore stay within one run, and the translator searches the main words first, then
// these.
static_assert(RunSorted(MainWords + 1, Words), "the alternative words must be sorted");
static_assert(RowsWellFormed(), "a key word has no handler, a command word has one");
static_assert(OneHandlerPerCode(), "words whose codes start alike must run one handler");
static_assert(CodesOfTheirOwnRun(), "the codes the translator writes must have handlers");

} // namespace

const int MacroKeywordCount = Words;
const int MainKeywordCount = MainWords;
// Covers row 0 as well, so an index into the span is the row number itself and the span is one
// longer than MacroKeywordCount.
const std::span<const TMacroKeyword> MacroKeywords = Table;

#define KRV_HANDLER_ADDRESS(name) name,
// Built from the same list as TMacroRun, with nullptr standing where None is, so each enumerator's
// number is the index of its own function. A handler added anywhere in the list shifts both alike.
constexpr TMacroHandler HandlerOfRun[] = {nullptr, KRV_MACRO_HANDLERS(KRV_HANDLER_ADDRESS)};
#undef KRV_HANDLER_ADDRESS

// The number is not checked against the table's size, so run has to be one of the enumerators.
TMacroHandler MacroRunHandler(TMacroRun run) { return HandlerOfRun[size_t(run)]; }
// Two steps: the code character gives a handler number, the number gives the function. C leads to
// CallCommand; a character no command row starts with leads to None and so to nullptr, which the
// caller must test before calling.
TMacroHandler MacroCommandHandler(char code) { return MacroRunHandler(Handlers[uint8_t(code)]); }

bool MacroFamilyHas(char first, char second) {
    // No terminating zero is stored, hence the explicit length 3 in the comparison. The whole code
    // has to match, so f and o find FILEOPEN, while a two-character code such as \024C matches no
    // pair.
    const char code[] = {MacroCommandChar, first, second};
    for (int i = 1; i <= Words; ++i)
        if (Table[size_t(i)].code == std::string_view(code, 3)) return true;
    return false;
}

// The word must already be in upper case, as the translator makes it, and the rows first to last
// must lie inside one sorted run. An empty range, first above last, gives 0.
int FindMacroKeyword(std::string_view word, int first, int last) {
    int lo = first, hi = last;
    while (lo <= hi) {
        // With rows 1 to 3 being ?, ABS and ALT, looking for ALT tries row 2, moves lo to 3 and
        // finds it there. Looking for AB tries row 2, then row 1, and ends with lo at 2 and hi at
        // 1. Leaving mid out of the next range is what makes the loop end.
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
