/*
 * Checks how the engine's settings pass between global variables and the text file KRV.INI: the
 * exact bytes written, the values read back, refused or damaged input, backups and failed writes.
 * The fixture points KRV_HOME at a temporary directory and installs a host object, then
 * InitDefaults fills the globals and derives the file paths, so KRV_HOME has to be set first. A
 * typical test changes globals and calls WriteIniFile, or writes text itself and calls
 * ReadIniFile, then compares globals, file contents or returned messages. CalcError is the flag
 * that a failed write sets.
 */
#include "engine/files/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/values/char_sets.h"
#include "engine/host/engine_host.h"
#include "engine/values/text_routines.h"
#include "engine/values/value_format.h"
#include "tests/unprivileged.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// Answers what the settings code asks of the user interface. Orientation can also be set, so the
// effect of reading PORIENT= is visible here.
class SettingsHost : public EngineHost {
public:
    int ZoomPercent() override { return zoom; }
    int PrinterOrientation() override { return orientation; }
    void SetPrinterOrientation(int o) override { orientation = o; }
    int zoom = 100;
    int orientation = 0;
};

// Every test works in a fresh program directory named by KRV_HOME; the
// globals other modules read are put back afterwards.
class SettingsFileTest : public ::testing::Test {
protected:
    // The current values are saved first because InitDefaults overwrites them. If mkdtemp fails,
    // gtest skips the test body but still runs TearDown, so the saving has to come before that
    // check too.
    void SetUp() override {
        savedDefaults = DefaultSettings;
        savedPrefix = CurrencyPrefix;
        savedSuffix = CurrencySuffix;
        savedRdtsc = UseRdtsc;
        char pattern[] = "/tmp/krv_settings_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        setenv("KRV_HOME", dir.c_str(), 1);
        SetEngineHost(&host);
        InitDefaults();
        CalcError = 0;
    }
    // KRV_HOME is removed before InitDefaults runs, so the paths it derives no longer name the
    // deleted directory. The saved values go back after InitDefaults, which would otherwise reset
    // them. The error_code overload of remove_all reports a failed delete without throwing.
    void TearDown() override {
        SetEngineHost(nullptr);
        unsetenv("KRV_HOME");
        std::error_code ec;
        fs::remove_all(dir, ec);
        InitDefaults();
        DefaultSettings = savedDefaults;
        CurrencyPrefix = savedPrefix;
        CurrencySuffix = savedSuffix;
        UseRdtsc = savedRdtsc;
        CalcError = 0;
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // Binary mode keeps bytes such as CR and NUL as given, and the stream's destructor flushes the
    // text before the caller goes on to read it.
    void WriteText(const std::string& name, const std::string& text) const {
        std::ofstream f(Path(name), std::ios::binary);
        f << text;
    }
    std::string ReadText(const std::string& name) const {
        std::ifstream f(Path(name), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Reads a settings file holding text, starting from the defaults.
    void ReadSettings(const std::string& text) {
        InitDefaults();
        WriteText("KRV.INI", text);
        ReadIniFile();
    }

    SettingsHost host;
    std::string dir;
    TSheetSettings savedDefaults{};
    std::string savedPrefix, savedSuffix;
    uint8_t savedRdtsc = 0;
};

TEST_F(SettingsFileTest, ProgramDirectoryComesFromKrvHome) {
    EXPECT_EQ(ExeDir, dir + "/");
    EXPECT_EQ(ExeStem, "KRV"); // the test program's name has no "."
    EXPECT_EQ(IniFileName(), dir + "/KRV.INI");
    EXPECT_EQ(AutoexecFile, dir + "/AUTOEXEC.WKS");
    EXPECT_EQ(ToolbarMacroFile, dir + "/KRV.MAC");
}

TEST_F(SettingsFileTest, DefaultsAreWrittenSectionBySection) {
    host.zoom = 100;
    WriteIniFile();
    EXPECT_EQ(CalcError, 0);
    const std::string d = dir + "/";
    // The file is compared byte for byte, so this text fixes the order of sections and keys and
    // the number styles: colours as $ and eight hex digits, margins with two decimals, GFORM in
    // decimal (113 is 0x71). A new key or a changed default has to be entered here too.
    const std::string expected =
        // No folder chosen yet: the dialogs open in the working folder.
        "\n[Directories]\nSTART=" + d + "\nSAVE=\nLOAD=\n"
        "\n[Formats]\nFORMAT=F2,Fixed\nFORMAT=S2,Science\nFORMAT=M2,Comma\nFORMAT=G,General\n"
        "FORMAT=P2,Percent\nFORMAT=E2,Eng\nFORMAT=C2,Currency\nFORMAT=D0,YY:MM:DD\nFORMAT=X,Text\n"
        "\n[Flags]\nPRO=FALSE\nNEG=FALSE\nZERO=FALSE\nBAND=TRUE\nMCALC=FALSE\n3DON=FALSE\nDIST=TRUE\n"
        "TIPS=TRUE\nUSDATE=TRUE\nQBAR=TRUE\nMBAR=TRUE\nSBAR=TRUE\nWINCTRL=TRUE\nPREOPEN=TRUE\n"
        "MDIMAX=FALSE\nOCFDS=FALSE\nRDTSC=FALSE\nUNDO=TRUE\nBACKUPS=TRUE\nPBGRID=FALSE\n"
        "\n[Chars]\nPREFIX='\nCURR=$\nCURS= \nSEP=,\nCOMMA=,\nPERIOD=.\n"
        "\n[Colors]\nBKCLR=$00FFFFFF\nBDCLR=$00E0FFFF\nVALCLR=$41FFFFFF\nNEGCLR=$4CFFFFFF\n"
        "LBLCLR=$42FFFFFF\nPROCLR=$07800000\nCURCLR=$0FFF0000\nGRIDCLR=$00C0C0C0\n"
        "\n[Files]\nAUTOEXEC=" + d + "AUTOEXEC.WKS\nTOOLMAC=" + d + "KRV.MAC\nTOOLGL=\nHSIZE=5\n"
        "\n[Defaults]\nSCALE=100\nGFORM=113\nGFONT=Arial\nGSIZE=12\nPRELOAD=1\n"
        "\n[Printer]\nPMONO=TRUE\nPFRAME=FALSE\nPORIENT=0\nMTTR=0.50\nMLTR=0.50\nMRTR=0.50\nMBTR=0.50\n"
        "MTHR=0.50\nMBFR=0.50\n";
    EXPECT_EQ(ReadText("KRV.INI"), expected);
}

TEST_F(SettingsFileTest, DefaultsOfNewSheets) {
    const TSheetSettings& s = DefaultSettings;
    EXPECT_EQ(s.protection, 0);
    EXPECT_EQ(s.banding, 1);
    EXPECT_EQ(s.binOption, 1);
    EXPECT_EQ(s.labelPrefix, '\'');
    // Unary plus yields a temporary copy of the value, so the reference parameters behind
    // EXPECT_EQ bind to that copy and not to the field inside the structure.
    EXPECT_EQ(+s.printScale, 100);
    EXPECT_EQ(+s.rowsPerPage, 8192);
    EXPECT_EQ(+s.colours[ClrLabels], 0x42FFFFFFu);
    EXPECT_EQ(+s.createdTime, -1);
    EXPECT_EQ(+s.createdDate, 0);
    EXPECT_EQ(+s.margins[5], 0.5);
    EXPECT_EQ(CurrencyPrefix, "$");
    EXPECT_EQ(CurrencySuffix, " ");
}

// Each setting changed here gets a value other than its default, so a key that the writer or the
// reader loses comes back as the default and fails its check. The read starts from fresh defaults,
// which leaves the file as the source of the changed values.
TEST_F(SettingsFileTest, EveryWrittenKeyReadsBack) {
    const std::string longDir = dir + "/" + std::string(120, 'p') + ";x y/";
    TSheetSettings& s = DefaultSettings;
    s.protection = s.colourNegative = s.hideZeros = s.manualRecalc = s.look3D = 1;
    s.banding = s.binOption = 0;
    s.labelPrefix = '^';
    const uint32_t colours[7] = {0x00FF0000, 0x00123456, 0xC0000000, 0x4C0000FF, 0x02ABCDEF, 0x0F000000, 0x01020304};
    for (int i = 0; i < 7; ++i) s.colours[i] = colours[i];
    const double margins[6] = {0.25, 1, 1.75, 2.5, 0.33, 0.67};
    for (int i = 0; i < 6; ++i) s.margins[i] = margins[i];
    ShowTips = USDates = ShowQuickBar = ShowMacroBar = ShowStatusBar = WinCtrl = PreOpen = 0;
    MdiMax = OldFileDialogs = PrintGridBlack = PrintFrame = 1;
    UndoEnabled = MakeBackups = PrintMono = 0;
    CurrencyPrefix = "EU";
    CurrencySuffix = "kr";
    ArgSeparator = ';';
    ThousandsChar = '.';
    DecimalChar = ',';
    GridLineColor = 0x00808080;
    SaveDir = longDir + "save";
    LoadDir = longDir + "load";
    AutoexecFile = longDir + "START.WKS";
    ToolbarMacroFile = longDir + "BAR.MAC";
    HistSize = 7;
    GlobalFormat = 0x02;
    DefaultFontName = "Courier New";
    DefaultFontSize = 14;
    PreloadLevel = 4;
    FormatList = {"F0,Whole", "T1,Date; kept"};
    RecentFiles = {longDir + "A.WKS", "B.WKS", "C;D.WKS"};
    host.orientation = 1;
    host.zoom = 150;
    WriteIniFile();
    ASSERT_EQ(CalcError, 0);
    EXPECT_NE(ReadText("KRV.INI").find("\nSCALE=150\n"), std::string::npos);

    InitDefaults();
    host.orientation = 0;
    ReadIniFile();
    EXPECT_EQ(s.protection, 1);
    EXPECT_EQ(s.colourNegative, 1);
    EXPECT_EQ(s.hideZeros, 1);
    EXPECT_EQ(s.banding, 0);
    EXPECT_EQ(s.manualRecalc, 1);
    EXPECT_EQ(s.look3D, 1);
    EXPECT_EQ(s.binOption, 0);
    EXPECT_EQ(s.labelPrefix, '^');
    for (int i = 0; i < 7; ++i) EXPECT_EQ(+s.colours[i], colours[i]) << i;
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(+s.margins[i], margins[i]) << i;
    EXPECT_EQ(ShowTips + USDates + ShowQuickBar + ShowMacroBar + ShowStatusBar + WinCtrl + PreOpen, 0);
    EXPECT_EQ(MdiMax + OldFileDialogs + PrintGridBlack + PrintFrame, 4);
    EXPECT_EQ(UndoEnabled + MakeBackups + PrintMono, 0);
    EXPECT_EQ(CurrencyPrefix, "EU");
    EXPECT_EQ(CurrencySuffix, "kr");
    EXPECT_EQ(ArgSeparator, ';');
    EXPECT_EQ(ThousandsChar, '.');
    EXPECT_EQ(DecimalChar, ',');
    EXPECT_TRUE(InCharSet(OperatorChars, ';')); // the sets were rebuilt
    EXPECT_EQ(GridLineColor, 0x00808080u);
    EXPECT_EQ(SaveDir, longDir + "save");
    EXPECT_EQ(LoadDir, longDir + "load");
    EXPECT_EQ(AutoexecFile, longDir + "START.WKS");
    EXPECT_EQ(ToolbarMacroFile, longDir + "BAR.MAC");
    EXPECT_EQ(HistSize, 7);
    EXPECT_EQ(GlobalFormat, 0x02);
    EXPECT_EQ(DefaultFontName, "Courier New");
    EXPECT_EQ(DefaultFontSize, 14);
    EXPECT_EQ(PreloadLevel, 4);
    EXPECT_EQ(FormatList, (std::vector<std::string>{"F0,Whole", "T1,Date; kept"}));
    EXPECT_EQ(RecentFiles, (std::vector<std::string>{longDir + "A.WKS", "B.WKS", "C;D.WKS"}));
    EXPECT_EQ(host.orientation, 1);
}

TEST_F(SettingsFileTest, RdtscIsReadOnlyWhereTheProcessorHasIt) {
    ReadSettings("RDTSC=TRUE\n");
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(UseRdtsc, 1);
#else
    EXPECT_EQ(UseRdtsc, 0);
#endif
}

TEST_F(SettingsFileTest, RewritingKeepsThePreviousFileAsBackup) {
    // The backup's name is the settings file's name with the last letter replaced by b. This stale
    // text must give way to the HSIZE=3 text at the second write, while KRV.INI then holds 4.
    WriteText("KRV.INb", "stale backup");
    HistSize = 3;
    WriteIniFile();
    const std::string first = ReadText("KRV.INI");
    HistSize = 4;
    WriteIniFile();
    EXPECT_EQ(CalcError, 0);
    EXPECT_EQ(ReadText("KRV.INb"), first);
    EXPECT_NE(ReadText("KRV.INI").find("\nHSIZE=4\n"), std::string::npos);
    EXPECT_NE(first.find("\nHSIZE=3\n"), std::string::npos);
}

// A name found in lower case stays in use, for the backup as well. Creating KRV.INI beside it
// would leave two settings files on a case-sensitive file system.
TEST_F(SettingsFileTest, AFileNamedInOtherCaseIsReadAndRewritten) {
    WriteText("krv.ini", "HSIZE=8\n");
    InitDefaults();
    ReadIniFile();
    EXPECT_EQ(HistSize, 8);
    WriteIniFile();
    EXPECT_EQ(ReadText("krv.inb"), "HSIZE=8\n");
    EXPECT_NE(ReadText("krv.ini").find("\nHSIZE=8\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("KRV.INI")));
}

TEST_F(SettingsFileTest, FlagsAreTrueOnlyWhenTheyContainTrue) {
    // The value ends at the semicolon and is then searched for upper-case TRUE, so "PRO=TRUE;no
    // blank" gives 1 and a TRUE inside the comment gives 0. A CR after TRUE does no harm.
    const struct {
        const char* line;
        uint8_t protection;
    } cases[] = {
        {"PRO=TRUE ; protect new sheets\n", 1},
        {"PRO=TRUE;no blank\n", 1},
        {"PRO=FALSE\n", 0},
        {"PRO=yes\n", 0},
        {"PRO=\n", 0},
        {"PRO=true\n", 0},
        {"PRO=; TRUE only in the comment\n", 0},
        {"PRO=TRUE\r\n", 1},
    };
    for (const auto& c : cases) {
        InitDefaults();
        // Starts from the opposite of the expected value: for PRO=yes protection is 1 before the
        // read and has to come out as 0. ReadSettings would not do here, as its InitDefaults would
        // wipe this preset.
        DefaultSettings.protection = 1 - c.protection;
        WriteText("KRV.INI", c.line);
        ReadIniFile();
        EXPECT_EQ(DefaultSettings.protection, c.protection) << c.line;
    }
}

TEST_F(SettingsFileTest, ColoursAndNumbersReadHexOrDecimal) {
    // Hex may fill all 32 bits, so $FFFFFFFF is accepted and $100000000, which needs 33, is not.
    // Decimal has to fit a signed 32-bit integer: 3000000000 exceeds 2147483647 and is refused,
    // while -1 is stored as 0xFFFFFFFF. 254.5 lies midway between 254 and 255 and goes to the even
    // one.
    const struct {
        const char* line;
        uint32_t background;
    } cases[] = {
        {"BKCLR=$00FF0000", 0x00FF0000},   // blue
        {"BKCLR=255", 0x000000FF},         // red, decimal
        {"BKCLR=$ff ; lower case", 0xFF},
        {"BKCLR=254.5", 254},              // to the nearest, ties to even
        {"BKCLR=-1", 0xFFFFFFFF},
        {"BKCLR=$FFFFFFFF", 0xFFFFFFFF},
        {"BKCLR=$100000000", 0x00FFFFFF},  // too wide: default kept
        {"BKCLR=$12G4", 0x00FFFFFF},
        {"BKCLR=$", 0x00FFFFFF},
        {"BKCLR=blue", 0x00FFFFFF},
        {"BKCLR=3000000000", 0x00FFFFFF},  // beyond the integer range
        {"BKCLR=", 0x00FFFFFF},
    };
    for (const auto& c : cases) {
        ReadSettings(std::string(c.line) + "\n");
        EXPECT_EQ(+DefaultSettings.colours[ClrBackground], c.background) << c.line;
    }
    ReadSettings("GFORM=$75\nGSIZE=10 ; points\nHSIZE=1e300\nPRELOAD=x\nMTTR=1.25 \nMLTR=wide\n");
    EXPECT_EQ(GlobalFormat, 0x75);
    EXPECT_EQ(DefaultFontSize, 10);
    EXPECT_EQ(HistSize, 5);
    EXPECT_EQ(PreloadLevel, 1);
    EXPECT_DOUBLE_EQ(+DefaultSettings.margins[0], 1.25);
    EXPECT_DOUBLE_EQ(+DefaultSettings.margins[1], 0.5);
}

TEST_F(SettingsFileTest, StringValuesTakeTheWholeRestOfTheLine) {
    const std::string path = "/data/" + std::string(200, 'd') + "/a;b c/Start File.WKS";
    // 6 characters for /data/, 200 for the d's and 21 for the rest make 227, below the 255 at
    // which values are cut, so the path must come back whole.
    ASSERT_EQ(path.size(), 227u);
    ReadSettings("AUTOEXEC=" + path + "\nSAVE=/x;y ; not a comment\nCURS= \nGFONT=Times New Roman\n");
    EXPECT_EQ(AutoexecFile, path);
    EXPECT_EQ(SaveDir, "/x;y ; not a comment");
    EXPECT_EQ(CurrencySuffix, " ");
    EXPECT_EQ(DefaultFontName, "Times New Roman");

    // Values are cut to their lengths: 255, 40 for the typeface, 2 for currency.
    ReadSettings("LOAD=" + std::string(300, 'L') + "\nGFONT=" + std::string(50, 'F') + "\nCURR=ABC\n");
    EXPECT_EQ(LoadDir, std::string(255, 'L'));
    EXPECT_EQ(DefaultFontName, std::string(40, 'F'));
    EXPECT_EQ(CurrencyPrefix, "AB");
}

TEST_F(SettingsFileTest, LongPathsSurviveAWriteAndARead) {
    // The 9 stands for the slash and the 8 characters of ";A B.WKS", which brings the path to 255,
    // the longest string value that a read keeps. One character more would be cut.
    const std::string path = dir + "/" + std::string(255 - dir.size() - 9, 'q') + ";A B.WKS";
    ASSERT_EQ(path.size(), 255u);
    AutoexecFile = path;
    RecentFiles = {path};
    WriteIniFile();
    InitDefaults();
    ReadIniFile();
    EXPECT_EQ(AutoexecFile, path);
    EXPECT_EQ(RecentFiles, std::vector<std::string>{path});
}

TEST_F(SettingsFileTest, EmptyCharacterAndToolbarValuesAreIgnored) {
    ReadSettings("SEP=\nCOMMA=\nPERIOD=\nPREFIX=\nTOOLMAC=\n");
    EXPECT_EQ(ArgSeparator, ',');
    EXPECT_EQ(ThousandsChar, ',');
    EXPECT_EQ(DecimalChar, '.');
    EXPECT_EQ(DefaultSettings.labelPrefix, '\'');
    EXPECT_EQ(ToolbarMacroFile, dir + "/KRV.MAC");

    // A control character would be lost at the next read: it is no value.
    ReadSettings("SEP=\rX\nCOMMA=\tY\n");
    EXPECT_EQ(ArgSeparator, ',');
    EXPECT_EQ(ThousandsChar, ',');

    ReadSettings("SEP=;\nPREFIX=\" ; right\nTOOLMAC=/bar.mac\n");
    EXPECT_EQ(ArgSeparator, ';');
    EXPECT_EQ(DefaultSettings.labelPrefix, '"');
    EXPECT_EQ(ToolbarMacroFile, "/bar.mac");
}

TEST_F(SettingsFileTest, SeparatorCharactersThatBelongToFormulasAreRefusedAndNamed) {
    // Clashes between the three characters are judged after the whole file is read. COMMA=. alone
    // clashes with the default decimal point and is refused, but with SEP=; and PERIOD=, beside it
    // all three are accepted. When two lines clash, as SEP=; and PERIOD=; do, both return to their
    // defaults. A repeated bad line, such as PERIOD=#, is named once.
    const struct {
        const char* line;
        char sep, comma, period;
        const char* refused; // what the read says, empty for nothing
    } cases[] = {
        {"PERIOD=1\n", ',', ',', '.', "Invalid value, default kept in KRV.INI: PERIOD=1"},
        {"PERIOD=[\n", ',', ',', '.', "Invalid value, default kept in KRV.INI: PERIOD=["},
        {"COMMA=E\n", ',', ',', '.', "Invalid value, default kept in KRV.INI: COMMA=E"},
        {"SEP=+\n", ',', ',', '.', "Invalid value, default kept in KRV.INI: SEP=+"},
        {"SEP=(\nCOMMA=x\nPERIOD=#\nPERIOD=#\n", ',', ',', '.',
         "Invalid values, defaults kept in KRV.INI: SEP=(, COMMA=x, PERIOD=#"},
        {"SEP=;\nCOMMA=.\nPERIOD=,\n", ';', '.', ',', nullptr},
        {"COMMA= \nPERIOD='\n", ',', ' ', '\'', nullptr},
        // A later good value still counts; the bad line is said.
        {"PERIOD=9\nPERIOD=;\n", ',', ',', ';', "Invalid value, default kept in KRV.INI: PERIOD=9"},
        // The three must tell apart what they mark; only the separator may be
        // the thousands character.
        {"PERIOD=,\n", ',', ',', '.', "Invalid value, default kept in KRV.INI: PERIOD=,"},
        {"COMMA=.\n", ',', ',', '.', "Invalid value, default kept in KRV.INI: COMMA=."},
        {"SEP=.\n", ',', ',', '.', "Invalid value, default kept in KRV.INI: SEP=."},
        {"PERIOD=\"\n", ',', ',', '.', "Invalid value, default kept in KRV.INI: PERIOD=\""},
        {"SEP=;\nPERIOD=;\n", ',', ',', '.', "Invalid values, defaults kept in KRV.INI: SEP=;, PERIOD=;"},
        // The separator's default comes back and takes the decimal comma with it.
        {"SEP=.\nCOMMA= \nPERIOD=,\n", ',', ' ', '.', "Invalid values, defaults kept in KRV.INI: SEP=., PERIOD=,"},
        {"SEP=;\nCOMMA=;\n", ';', ';', '.', nullptr},
    };
    for (const auto& c : cases) {
        InitDefaults();
        WriteText("KRV.INI", c.line);
        EXPECT_EQ(ReadIniFile(), c.refused ? c.refused : "") << c.line;
        EXPECT_EQ(ArgSeparator, c.sep) << c.line;
        EXPECT_EQ(ThousandsChar, c.comma) << c.line;
        EXPECT_EQ(DecimalChar, c.period) << c.line;
    }
    // Every digit, letter, operator and bracket is refused for each of the three.
    std::string bad = "0123456789_+-*/^&=<>#@%!$:()[]{}\"";
    for (char ch = 'A'; ch <= 'Z'; ++ch) bad += {ch, char(ch + 32)};
    for (const char* key : {"SEP=", "COMMA=", "PERIOD="})
        for (char ch : bad) {
            InitDefaults();
            WriteText("KRV.INI", std::string(key) + ch + "\n");
            EXPECT_FALSE(ReadIniFile().empty()) << key << ch;
            // Starting with an empty std::string makes the plus signs join characters; adding the
            // chars alone would sum their codes.
            EXPECT_EQ(std::string() + ArgSeparator + ThousandsChar + DecimalChar, ",,.") << key << ch;
        }
    // The label prefix is no part of a number: it takes any character.
    InitDefaults();
    WriteText("KRV.INI", "PREFIX=^\n");
    EXPECT_EQ(ReadIniFile(), "");
    EXPECT_EQ(DefaultSettings.labelPrefix, '^');
}

TEST_F(SettingsFileTest, FormatLinesReplaceTheDefaultList) {
    const std::vector<std::string> defaults = FormatList;
    ASSERT_EQ(defaults.size(), 9u);
    EXPECT_EQ(defaults[3], "G,General");
    ReadSettings("[Formats]\nFORMAT=F1,One\nFORMAT=D2,Dates\n");
    EXPECT_EQ(FormatList, (std::vector<std::string>{"F1,One", "D2,Dates"}));
    // Without a FORMAT= line the read has to restore the default list itself: InitDefaults is not
    // called here, so nothing else would remove the planted entry.
    FormatList = {"left over"};
    WriteText("KRV.INI", "HSIZE=5\n");
    ReadIniFile();
    EXPECT_EQ(FormatList, defaults);
}

// Several lines nearly match a key: wrong case, a leading blank, extra letters, no equals sign.
// START= and SCALE= are written by WriteIniFile, yet reading them leaves ExeDir and printScale
// alone.
TEST_F(SettingsFileTest, OnlyExactKeysCount) {
    ReadSettings(
        "; PRO=TRUE\n[Flags]\npro=TRUE\n PRO=TRUE\nPROTECT=TRUE\nXPRO=TRUE\nPRO TRUE\n"
        "START=/elsewhere\nSCALE=40\nCOLOR=1\nPSCALE=50\nTOOLGL=/glyphs\n");
    EXPECT_EQ(DefaultSettings.protection, 0);
    EXPECT_EQ(+DefaultSettings.printScale, 100);
    EXPECT_EQ(ExeDir, dir + "/");
}

TEST_F(SettingsFileTest, AMissingOrDamagedFileLeavesTheDefaults) {
    // Changed without calling InitDefaults afterwards, so the empty value expected below shows
    // that a read resets the settings even when there is no file.
    SaveDir = "changed";
    ReadIniFile(); // no file
    EXPECT_EQ(SaveDir, ""); // the working folder
    EXPECT_EQ(FormatList.size(), 9u);
    EXPECT_EQ(DefaultSettings.banding, 1);

    std::string binary;
    // Since 7919 is odd, i * 7919 runs through all 256 byte values in each 256 steps, NUL, CR and
    // LF included, and gives the same bytes at every run. The largest product, 69999 * 7919, stays
    // within an int.
    for (int i = 0; i < 70000; ++i) binary.push_back(char((i * 7919) & 0xFF));
    binary += std::string(3, '\0') + "HSIZE=9"; // a key after junk on the same line
    binary += std::string(100000, 'x');         // and a very long line
    // The explicit lengths keep the NUL bytes, at which a plain literal would end. A value stops
    // at its first NUL: GSIZE= keeps 12, PRO= sees just TR and stays 0, and HIST= adds no file.
    binary += std::string("\nGSIZE=\0\0\n", 10);
    binary += std::string("PRO=TR\0UE\n", 10);
    binary += std::string("HIST=\0/after/nul\n", 17);
    // A last line without a line end still counts, so HSIZE is 6. The earlier HSIZE=9 does not
    // stand at the start of a line and is no key.
    binary += "HSIZE=6"; // no final line end
    ReadSettings(binary);
    EXPECT_EQ(HistSize, 6);
    EXPECT_EQ(DefaultFontSize, 12);
    EXPECT_EQ(DefaultSettings.protection, 0);
    EXPECT_EQ(+DefaultSettings.colours[ClrBackground], 0x00FFFFFFu);
    EXPECT_EQ(FormatList.size(), 9u);
    EXPECT_TRUE(RecentFiles.empty());

    ReadSettings("");
    EXPECT_EQ(HistSize, 5);
    EXPECT_EQ(CalcError, 0);
}

TEST_F(SettingsFileTest, AFileThatCannotBeCreatedSetsTheErrorFlag) {
    // InitDefaults has to run again for the new KRV_HOME to reach the file path, whose parent
    // folder does not exist.
    setenv("KRV_HOME", (dir + "/missing").c_str(), 1);
    InitDefaults();
    WriteIniFile();
    EXPECT_EQ(CalcError, 1);
    EXPECT_FALSE(fs::exists(dir + "/missing"));
}

TEST_F(SettingsFileTest, AFileThatCannotBeReplacedIsKeptAndSaidSo) {
    WriteText("KRV.INI", "HSIZE=3\n");
    // The directory itself stays writable, so a rename could replace the file; its own read-only
    // mode has to be respected all the same. The refusal must come before any change, which is why
    // no backup may appear.
    fs::permissions(Path("KRV.INI"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    HistSize = 8;
    EXPECT_EQ(WriteIniFile(), "Cannot write " + Path("KRV.INI") + ": Permission denied; the old file was kept");
    EXPECT_EQ(CalcError, 1);
    EXPECT_EQ(ReadText("KRV.INI"), "HSIZE=3\n");
    EXPECT_FALSE(fs::exists(Path("KRV.INb")));

    // Something other than a file in its place stays too.
    fs::remove(Path("KRV.INI"));
    fs::create_directory(Path("KRV.INI"));
    CalcError = 0;
    EXPECT_EQ(WriteIniFile(), "Cannot write " + Path("KRV.INI") + ": is a folder");
    EXPECT_EQ(CalcError, 1);
    EXPECT_TRUE(fs::is_directory(Path("KRV.INI")));
}

// At exit, in a program folder that takes no new file, the settings are
// written over the file itself, silently, and no backup is made.
TEST_F(SettingsFileTest, AFolderThatTakesNoNewFileGetsAWritableFileWrittenInPlace) {
    // The 4000 semicolons make the old file longer than the new text. Written in place without
    // truncation, the new text would be followed by the rest of them, which the search for ";;"
    // below detects.
    WriteText("KRV.INI", "HSIZE=3\n" + std::string(4000, ';') + "\n");
    fs::permissions(Path("KRV.INI"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    HistSize = 8;
    std::string error;
    {
        test::NoNewFilesIn locked(dir);
        error = WriteIniFile();
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(CalcError, 0);
    const std::string text = ReadText("KRV.INI");
    EXPECT_NE(text.find("\nHSIZE=8\n"), std::string::npos);
    EXPECT_EQ(text.find(";;"), std::string::npos) << "the old file's end is left";
    EXPECT_FALSE(fs::exists(Path("KRV.INb")));
}

TEST_F(SettingsFileTest, FoldersAndLeftoversBesideTheFileNeverStopTheWrite) {
    WriteText("KRV.INI", "HSIZE=3\n");
    // A folder at the backup's name and at a temporary file's name, and the
    // temporary files of writes that were killed.
    fs::create_directory(Path("KRV.INb"));
    fs::create_directory(Path("KRV.INI.~0"));
    // Together with the folder at ~0 this occupies the hundred names from ~0 to ~99. The write has
    // to succeed all the same, and the listing below expects the 99 leftover files gone and both
    // folders kept.
    for (int i = 1; i < 100; ++i) WriteText("KRV.INI.~" + std::to_string(i), "half");
    HistSize = 8;
    EXPECT_EQ(WriteIniFile(), "");
    EXPECT_EQ(CalcError, 0);
    EXPECT_NE(ReadText("KRV.INI").find("\nHSIZE=8\n"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(Path("KRV.INb")));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"KRV.INI", "KRV.INI.~0", "KRV.INb"}));
}

TEST_F(SettingsFileTest, LookupIniKeyMatchesThroughTheFirstEquals) {
    // The key is the text through the first equals sign, compared exactly, so the blank in "PRO
    // =TRUE" spoils the match. 0 means no key.
    const struct {
        const char* line;
        int key;
    } cases[] = {
        {"START=x", 1}, {"COLOR=", 2}, {"PRO=TRUE", 4}, {"3DON=1", 9}, {"AUTOEXEC==", 20},
        {"SCALE=100", 29}, {"PSCALE=1", 42}, {"PBGRID=", 59}, {"pro=TRUE", 0}, {"PRO", 0},
        {"PRO =TRUE", 0}, {"", 0}, {"=", 0}, {"[Flags]", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(LookupIniKey(c.line), c.key) << c.line;

    std::string s = "BAND=TRUE ; comment ; more";
    StripComment(s);
    EXPECT_EQ(s, "BAND=TRUE ");
}

TEST_F(SettingsFileTest, RecentFilesKeepTheNewestHistSize) {
    HistSize = 3;
    // The newest entry is last. The second B moves the existing one behind C, giving A C B; D
    // pushes out A, giving C B D; the empty name is ignored.
    for (const char* f : {"A", "B", "C", "B", "D", ""}) AddRecentFile(f);
    EXPECT_EQ(RecentFiles, (std::vector<std::string>{"C", "B", "D"}));

    HistSize = 2; // lowered: the oldest go, nothing is doubled
    AddRecentFile("E");
    EXPECT_EQ(RecentFiles, (std::vector<std::string>{"D", "E"}));

    HistSize = 40; // ten places at most
    for (int i = 0; i < 12; ++i) AddRecentFile(std::string(1, char('a' + i)));
    ASSERT_EQ(RecentFiles.size(), 10u);
    EXPECT_EQ(RecentFiles.front(), "c");
    EXPECT_EQ(RecentFiles.back(), "l");

    HistSize = 0;
    AddRecentFile("X");
    EXPECT_TRUE(RecentFiles.empty());

    // HIST= lines come oldest first and follow HSIZE=.
    ReadSettings("HSIZE=2\nHIST=/one\nHIST=/two\nHIST=/three\nHIST=/two\n");
    EXPECT_EQ(RecentFiles, (std::vector<std::string>{"/three", "/two"}));
}

TEST_F(SettingsFileTest, WrittenAndReadBackTheSettingsStayTheSame) {
    struct Case {
        std::string text;
        std::vector<std::string> recent; // after the first read
        const char* saveDir;             // nullptr: the default
    };
    // In the last case the length 26 keeps the NUL inside the literal. SAVE= stops at that NUL,
    // which leaves /c and a CR; GFONT= is cut at 40 characters, which are 39 f's and a CR. Where
    // HSIZE= appears twice, the later one counts, so 12 and then 1 leaves just /b.
    const Case cases[] = {
        // Read order does not matter: HSIZE= counts for every HIST= line.
        {"HIST=/a\nHIST=/b\nHIST=/c\nHSIZE=2\n", {"/b", "/c"}, nullptr},
        {"HIST=/a\nHSIZE=8\nHIST=/b\n", {"/a", "/b"}, nullptr},
        {"HSIZE=0\nHIST=/a\n", {}, nullptr},
        {"HIST=/a\nHIST=/b\nHSIZE=12\nHSIZE=1\n", {"/b"}, nullptr},
        // Values are taken without trailing CRs.
        {"SAVE=/data\r\r\nHIST=/x\r\n", {"/x"}, "/data"},
        {"SAVE=/a\rb\r\n", {}, "/a\rb"},
        // A NUL or a field's length may leave a CR at the end: it goes too.
        {std::string("SAVE=/c\r\0x\nPREFIX=\r\nGFONT=", 26) + std::string(39, 'f') + "\rg\n", {}, "/c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ReadSettings(c.text);
        EXPECT_EQ(RecentFiles, c.recent);
        if (c.saveDir) {
            EXPECT_EQ(SaveDir, c.saveDir);
        }
        WriteIniFile();
        const std::string first = ReadText("KRV.INI");
        // The first written file may differ from the case's text, but from here on a read and a
        // write have to reproduce it byte for byte.
        ReadSettings(first);
        EXPECT_EQ(RecentFiles, c.recent);
        WriteIniFile();
        EXPECT_EQ(ReadText("KRV.INI"), first);
    }
}

TEST_F(SettingsFileTest, NoMoreRecentFilesAreWrittenThanHsizeAllows) {
    HistSize = 5;
    for (const char* f : {"/a", "/b", "/c", "/d"}) AddRecentFile(f);
    // Assigning HistSize does not touch the list, which still holds four names; the limit is
    // applied when writing, and the newest two, /c and /d, are the ones written.
    HistSize = 2;
    WriteIniFile();
    const std::string text = ReadText("KRV.INI");
    EXPECT_NE(text.find("\nHSIZE=2\nHIST=/c\nHIST=/d\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("HIST=/b"), std::string::npos);
}

} // namespace
} // namespace krv
