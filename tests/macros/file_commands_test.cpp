// The macro file commands: text files written line by line, the directory
// commands and @IORESULT, and the worksheet file commands against the
// routines the File menu and the exchange dialogs call. Macro files come
// from other people, so the refusals are tested as closely as the work.
#include <QDir>
#include <QMdiSubWindow>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dialogkit/file_dialog.h"
#include "data/file_ops.h"
#include "data/text_exchange/text_export.h"
#include "data/text_exchange/text_import.h"
#include "engine/files/settings_file.h"
#include "engine/functions/functions_lookup.h"
#include "engine/values/text_routines.h"
#include "macros/file_commands.h"
#include "tests/macros/macro_fixture.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// Runs macro text through the file commands and checks what is left on disk, in the cells, in the
// error list and in @IORESULT. A test puts its files in the temporary directory, runs the macro to
// its end with Macro, or with IOResultOf where the code matters, and then reads the results back.
// The text file slots, the macro directory, the last code and the dialog hooks are globals shared
// with the code under test, so SetUp and TearDown put them back around each test. The worksheet
// tests further down derive from this fixture and compare the commands with the routines called
// directly.
class FileCommandsTest : public MacroFixture {
protected:
    // The last code and the macro directory outlive a macro, so both are cleared here. Otherwise a
    // test that reads @IORESULT or opens a relative name would start from what an earlier one
    // left. The process directory is noted before any macro runs, to show later that CHDIR did not
    // move it.
    void SetUp() override {
        MacroFixture::SetUp();
        LastIOResult = 0;
        MacroDirectory.clear();
        cwd = QDir::currentPath().toStdString();
    }
    // The hooks are globals that hold lambdas, and many of those capture a test's local variables
    // by reference. They must be cleared before another test could call them, because the locals
    // are gone by then. Text files are closed first, while the fixture is still whole.
    void TearDown() override {
        CloseTextFiles();
        MacroDirectory.clear();
        FileDialogHook = nullptr;
        ConfirmHook = nullptr;
        CloseAllMode = 0;
        MacroFixture::TearDown();
    }

    // Runs a macro given as text to its end.
    void Macro(const std::string& text) {
        // RunMacroString takes the commands as text, so no cell of the sheet holds the macro.
        // Tests that need a macro cell, for the cell name in an error or for a macro of several
        // rows, use Put and Run instead.
        RunMacroString(text);
        Settle();
    }
    // Runs the commands, then records @IORESULT in Z1 and that the macro
    // went on in Z2; the code left.
    int IOResultOf(const std::string& commands) {
        // Both cells are zeroed first, so a 1 in Z2 can come only from this run, even when the
        // helper is called many times in one test. Z1 and Z2 are therefore taken: commands passed
        // in must not use them for their own results.
        Put("Z1", "0");
        Put("Z2", "0");
        Macro(commands + "{LET Z1,@IORESULT}{LET Z2,1}");
        // EXPECT and not ASSERT, since the ASSERT macros of GoogleTest return without a value and
        // do not compile in a function that returns int. A stopped macro is reported here with its
        // commands, and the caller still gets the 0 from Z1.
        EXPECT_EQ(Num("Z2"), 1) << commands << ": the macro stopped";
        return int(Num("Z1"));
    }
    // A quoted path in the temporary directory.
    std::string Q(const std::string& name) { return "\"" + dir + name + "\""; }
    // Mode 0600 lets the owner read and write, so a refusal in the tests comes from the kind of
    // file and not from its permissions. A command that did open the FIFO would hang the test
    // instead of failing it.
    void Fifo(const std::string& name) { ASSERT_EQ(::mkfifo((dir + name).c_str(), 0600), 0); }
    bool IsDirectory(const std::string& name) { return fs::is_directory(dir + name); }

    // Where the process was before the test's macros, without a slash at its end.
    std::string cwd;
};

// Mode 2 of OPEN starts a new file. WRITELN ends its text with CR LF and WRITE adds nothing, so
// the file grows from \"abc\" with its line end to the same followed by a bare xyz.
TEST_F(FileCommandsTest, WritelnAndWriteWriteTheTextFileFlushedAfterEachCommand) {
    Put("A1", "xyz");
    Macro("{OPEN 1,2," + Q("t.txt") + "}{WRITELN 1,\"abc\"}");
    // On disk before the file is closed.
    EXPECT_EQ(ReadFile("t.txt"), "abc\r\n");
    // The handle opened by the previous macro is still open: text files belong to the slots and
    // not to one macro run. +A1 is evaluated, so the text of the cell is written and not the
    // reference.
    Macro("{WRITE 1,+A1}");
    EXPECT_EQ(ReadFile("t.txt"), "abc\r\nxyz");
    EXPECT_EQ(IOResultOf("{CLOSE 1}"), 0);
    // A closed handle has an empty slot, which is what later makes a WRITE to it give NotOpen.
    EXPECT_EQ(TextFileSlot(1), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(FileCommandsTest, AppendAddsToTheFileAndRewriteEmptiesIt) {
    WriteFile("log.txt", "old\r\n");
    Macro("{APPEND 2," + Q("log.txt") + "}{WRITELN 2,\"new\"}{CLOSE 2}");
    EXPECT_EQ(ReadFile("log.txt"), "old\r\nnew\r\n");
    // Mode 3 of OPEN does what APPEND does: the plus sign lands after the two lines already there.
    Macro("{OPEN 3,3," + Q("log.txt") + "}{WRITE 3,\"+\"}{CLOSE 3}");
    EXPECT_EQ(ReadFile("log.txt"), "old\r\nnew\r\n+");
    // Opening in mode 2 is enough to empty the file, with nothing written. The handle is left open
    // here and TearDown closes it.
    EXPECT_EQ(IOResultOf("{OPEN 3,2," + Q("log.txt") + "}"), 0);
    EXPECT_EQ(ReadFile("log.txt"), "");
    EXPECT_TRUE(errors.empty());
}

TEST_F(FileCommandsTest, AWritelnLineKeepsItsEndAtTheLengthLimit) {
    const std::string longText(250, 'x');
    // The limit counts the line end. A1 holds 240 characters, of which 238 are written, and CR LF
    // brings the line to 240. Cutting the finished line instead would lose the line end and join
    // the following b to the x's.
    Put("A1", longText.substr(0, 240));
    Macro("{OPEN 1,2," + Q("long.txt") + "}{WRITELN 1,+A1}{WRITELN 1,\"b\"}{CLOSE 1}");
    EXPECT_EQ(ReadFile("long.txt"), std::string(238, 'x') + "\r\nb\r\n");
}

TEST_F(FileCommandsTest, TextFileFailuresLeaveTheirCodeAndTheMacroGoesOn) {
    WriteFile("there.txt", "keep");
    ASSERT_TRUE(fs::create_directory(dir + "folder"));
    Fifo("pipe");
    // Each row is a self-contained macro text with the code its last failing command should leave.
    // Where two commands fail, the later code replaces the earlier: OPEN with mode 7 followed by
    // WRITE gives NotOpen and not InvalidMode.
    struct {
        std::string commands;
        int code;
    } cases[] = {
        {"{OPEN 1,1," + Q("missing.txt") + "}", IOError::FileNotFound},
        {"{OPEN 1,2," + Q("nodir/new.txt") + "}", IOError::PathNotFound},
        {"{OPEN 0,2," + Q("zero.txt") + "}", IOError::InvalidHandle},
        {"{OPEN 6,2," + Q("six.txt") + "}", IOError::InvalidHandle},
        {"{APPEND -1," + Q("minus.txt") + "}", IOError::InvalidHandle},
        {"{OPEN 1,1," + Q("folder") + "}", IOError::AccessDenied},
        {"{OPEN 1,2," + Q("folder") + "}", IOError::AccessDenied},
        // A FIFO would keep a reader or a writer waiting for the other end.
        {"{OPEN 1,1," + Q("pipe") + "}", IOError::AccessDenied},
        {"{OPEN 1,2," + Q("pipe") + "}", IOError::AccessDenied},
        {"{APPEND 1," + Q("pipe") + "}", IOError::AccessDenied},
        {"{OPEN 1,2,\"/dev/null\"}", IOError::AccessDenied},
        {"{OPEN 1,7," + Q("there.txt") + "}", IOError::InvalidMode},
        {"{WRITE 4,\"x\"}", IOError::NotOpen},
        {"{WRITELN 9,\"x\"}", IOError::InvalidHandle},
        {"{CLOSE 5}", IOError::NotOpen},
        {"{OPEN 1,1," + Q("there.txt") + "}{WRITE 1,\"x\"}", IOError::NotOpenForOutput},
        {"{OPEN 1,7," + Q("there.txt") + "}{WRITE 1,\"x\"}", IOError::NotOpen},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IOResultOf(c.commands), c.code) << c.commands;
        // A row may leave handle 1 open, as the one that opens there.txt for reading does. The row
        // after it expects NotOpen from a WRITE to handle 1, which holds only if the slot was
        // emptied in between.
        CloseTextFiles();
    }
    // @IORESULT gives the code once.
    EXPECT_EQ(IOResultOf("{OPEN 1,1," + Q("missing.txt") + "}{LET Z3,@IORESULT}"), 0);
    // The macro's own @IORESULT took the code into Z3, so the helper's later read of it found 0.
    EXPECT_EQ(Num("Z3"), IOError::FileNotFound);
    // Neither the unknown mode 7 nor a WRITE to a handle opened for reading may touch the
    // contents.
    EXPECT_EQ(ReadFile("there.txt"), "keep");
    EXPECT_TRUE(fs::is_fifo(dir + "pipe"));
    // A refused handle number must be noticed before the file is created, and a missing parent
    // directory is not made on the way.
    for (const char* made : {"zero.txt", "six.txt", "minus.txt", "nodir"}) EXPECT_FALSE(Exists(made)) << made;
    EXPECT_TRUE(errors.empty());
}

TEST_F(FileCommandsTest, OpenOnAnOpenHandleClosesTheOldFileFirst) {
    Macro("{OPEN 1,2," + Q("a.txt") + "}{WRITE 1,\"a\"}{OPEN 1,2," + Q("b.txt") + "}{WRITE 1,\"b\"}");
    // ASSERT, because the next line reads through the pointer and would crash on an empty slot.
    ASSERT_NE(TextFileSlot(1), nullptr);
    EXPECT_EQ(TextFileSlot(1)->mode, TextRewrite);
    // The text written before the second OPEN is in the first file and the later text is not. An
    // OPEN that kept the old file would have given \"ab\" here.
    EXPECT_EQ(ReadFile("a.txt"), "a");
    EXPECT_EQ(ReadFile("b.txt"), "b");
    // Every handle holds a file of its own.
    Macro("{OPEN 2,2," + Q("c.txt") + "}{OPEN 5,2," + Q("e.txt") + "}{WRITE 5,\"e\"}{WRITE 2,\"c\"}");
    // Handle 5 was written before handle 2, the reverse of the order they were opened in, so text
    // sent to the most recent file would show up in the wrong one.
    EXPECT_EQ(ReadFile("c.txt"), "c");
    EXPECT_EQ(ReadFile("e.txt"), "e");
}

// The rows run in order and each builds on the directories the previous ones left: d1 is made,
// refused a second time, given an inner directory, kept by RMDIR while it is not empty, and
// removed once inner is gone. Moving a row changes what the later ones should give.
TEST_F(FileCommandsTest, DirectoryCommandsActOnOneLevel) {
    struct {
        std::string commands;
        int code;
        // Null in this field or the next means the row has nothing to check there.
        const char* dirAfter; // a directory that must be there afterwards
        const char* gone;     // one that must not
    } cases[] = {
        {"{MKDIR " + Q("d1") + "}", 0, "d1", nullptr},
        {"{MKDIR " + Q("d1") + "}", IOError::AlreadyExists, "d1", nullptr},
        {"{MKDIR " + Q("p/q") + "}", IOError::PathNotFound, nullptr, "p"},
        {"{MKDIR " + Q("d1/inner") + "}", 0, "d1/inner", nullptr},
        {"{RMDIR " + Q("d1") + "}", IOError::DirectoryNotEmpty, "d1/inner", nullptr},
        {"{RMDIR " + Q("d1/inner") + "}", 0, "d1", "d1/inner"},
        {"{RMDIR " + Q("d1") + "}", 0, nullptr, "d1"},
        {"{RMDIR " + Q("d1") + "}", IOError::FileNotFound, nullptr, "d1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IOResultOf(c.commands), c.code) << c.commands;
        // The test for null comes first because IsDirectory takes a std::string, and making one
        // from a null pointer is undefined.
        if (c.dirAfter) {
            EXPECT_TRUE(IsDirectory(c.dirAfter)) << c.commands;
        }
        if (c.gone) {
            EXPECT_FALSE(Exists(c.gone)) << c.commands;
        }
    }
    // RMDIR removes no file, MKDIR makes nothing over one.
    WriteFile("plain", "x");
    // The codes tell the cases apart: RMDIR on a file gives PathNotFound, while the table above
    // expects FileNotFound for a directory that is not there.
    EXPECT_EQ(IOResultOf("{RMDIR " + Q("plain") + "}"), IOError::PathNotFound);
    EXPECT_EQ(IOResultOf("{MKDIR " + Q("plain") + "}"), IOError::AlreadyExists);
    EXPECT_EQ(ReadFile("plain"), "x");
    // An empty path does nothing, not even to the last code.
    for (const char* empty : {"{MKDIR \"\"}", "{RMDIR \"\"}", "{CHDIR \"\"}"}) {
        // A nonzero code is planted so that both a reset to 0 and a new failure would show. Macro
        // is used and the global read directly, because IOResultOf would itself take the code by
        // reading @IORESULT.
        LastIOResult = 7;
        Macro(empty);
        EXPECT_EQ(LastIOResult, 7) << empty;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(FileCommandsTest, ChdirMovesOnlyTheMacrosRelativeNames) {
    ASSERT_TRUE(fs::create_directory(dir + "work"));
    EXPECT_EQ(IOResultOf("{CHDIR " + Q("work") + "}"), 0);
    // The directory is kept as a full path ending in a slash, so that a relative name can be
    // joined straight to it.
    EXPECT_EQ(MacroDirectory, dir + "work/");
    EXPECT_EQ(QDir::currentPath().toStdString(), cwd);
    Macro("{OPEN 1,2,\"rel.txt\"}{WRITE 1,\"r\"}{CLOSE 1}{MKDIR \"sub\"}");
    EXPECT_EQ(ReadFile("work/rel.txt"), "r");
    EXPECT_TRUE(IsDirectory("work/sub"));
    // rel.txt must not have landed in the process directory, where a plain open of a relative name
    // would put it.
    EXPECT_FALSE(fs::exists(cwd + "/rel.txt"));
    // Relative to the macro's directory, and back up.
    EXPECT_EQ(IOResultOf("{CHDIR \"sub\"}"), 0);
    EXPECT_EQ(MacroDirectory, dir + "work/sub/");
    EXPECT_EQ(IOResultOf("{CHDIR \"..\"}"), 0);
    // The two dots are resolved before the path is stored: the result is work/ and not
    // work/sub/../, so repeated moves do not lengthen it.
    EXPECT_EQ(MacroDirectory, dir + "work/");
    // A missing directory or a file is no directory to change to.
    WriteFile("work/file", "");
    for (const char* bad : {"{CHDIR \"nowhere\"}", "{CHDIR \"file\"}"}) {
        EXPECT_EQ(IOResultOf(bad), IOError::PathNotFound) << bad;
        // A refused CHDIR keeps the directory set before, and does not fall back to an empty one.
        EXPECT_EQ(MacroDirectory, dir + "work/") << bad;
    }
    // A directory listing is of the macro's directory.
    WriteFile("work/one.lst", "");
    WriteFile("work/two.txt", "");
    // Mode 2 lists a directory instead of reading a file. There is no x.lst in work: the listing
    // starting at A20 has one.lst, and the empty A21 shows that two.txt, rel.txt and the others
    // were left out.
    Macro("{FILEIMPORT \"x.lst\",A20,2}");
    EXPECT_NE(Contents("A20").find("one.lst"), std::string::npos) << Contents("A20");
    EXPECT_TRUE(Empty("A21"));
    // Exported files start there too.
    Put("A1", "5");
    Macro("{FILEEXPORT \"out.prn\",A1,2}");
    EXPECT_TRUE(Exists("work/out.prn"));
    EXPECT_EQ(QDir::currentPath().toStdString(), cwd);
    EXPECT_TRUE(errors.empty());
}

// lower.txt comes last in the table because alink points to it. Its erase can give 0 only if the
// earlier refusal of the link left the target in place as well.
TEST_F(FileCommandsTest, FileEraseDeletesRegularFilesOnly) {
    WriteFile("lower.txt", "x");
    ASSERT_TRUE(fs::create_directory(dir + "adir"));
    Fifo("afifo");
    fs::create_symlink(dir + "lower.txt", dir + "alink");
    struct {
        const char* name;
        int code;
        bool gone;
    } cases[] = {
        {"alink", IOError::AccessDenied, false},
        {"adir", IOError::AccessDenied, false},
        {"afifo", IOError::AccessDenied, false},
        {"missing.txt", IOError::FileNotFound, false},
        {"nodir/x.txt", IOError::PathNotFound, false},
        {"lower.txt", 0, true},
    };
    for (const auto& c : cases) {
        // symlink_status looks at the link itself, where fs::exists on the path would follow it to
        // its target.
        const bool was = fs::exists(fs::symlink_status(dir + c.name));
        EXPECT_EQ(IOResultOf("{FILEERASE " + Q(c.name) + "}"), c.code) << c.name;
        // A refused name must be there afterwards exactly if it was there before. For missing.txt
        // that is false and stays false; for adir it is true and stays true; for lower.txt the
        // gone flag turns true into false.
        EXPECT_EQ(fs::exists(fs::symlink_status(dir + c.name)), was && !c.gone) << c.name;
    }
    EXPECT_TRUE(IsDirectory("adir"));
    EXPECT_TRUE(fs::is_fifo(dir + "afifo"));
    EXPECT_TRUE(errors.empty());
}

// Every file word finds its file by the names rule: the name as given
// first, by case only where that is missing; where several entries match,
// none is taken and a notice names them (the word sets @IORESULT to 5 and
// the macro goes on).
TEST_F(FileCommandsTest, AFileWordFindsItsFileByTheNamesRule) {
    // The two files differ only in case, so this test needs a temporary directory on a file system
    // that tells case apart.
    WriteFile("a.txt", "lower");
    WriteFile("A.TXT", "UPPER");
    EXPECT_EQ(IOResultOf("{FILEERASE " + Q("a.txt") + "}"), 0);
    EXPECT_FALSE(fs::exists(dir + "a.txt"));
    EXPECT_EQ(ReadFile("A.TXT"), "UPPER");
    // A name no file has exactly is the one file of its case.
    EXPECT_EQ(IOResultOf("{FILEERASE " + Q("a.TXT") + "}"), 0);
    EXPECT_FALSE(fs::exists(dir + "A.TXT"));
    WriteFile("NEW.TXT", "keep");
    for (const char* mode : {"2", "3"}) {
        // Mode 2 empties NEW.TXT of its \"keep\" and writes one line, then mode 3 adds a second.
        // Two equal lines in NEW.TXT, and no new.txt, show that both modes used the entry on disk
        // instead of making one in the typed case.
        EXPECT_EQ(IOResultOf(std::string("{OPEN 1,") + mode + "," + Q("new.txt") + "}{WRITELN 1,\"x\"}{CLOSE 1}"), 0);
    }
    EXPECT_EQ(ReadFile("NEW.TXT"), "x\r\nx\r\n");
    EXPECT_FALSE(fs::exists(dir + "new.txt"));
    EXPECT_EQ(IOResultOf("{OPEN 2,1," + Q("New.txt") + "}{CLOSE 2}"), 0);
    // IOResultOf gives the code of the last command, so AlreadyExists belongs to the second MKDIR.
    // The first one did make Sub, which the CHDIR after it enters.
    EXPECT_EQ(IOResultOf("{MKDIR " + Q("Sub") + "}{MKDIR " + Q("sub") + "}"), IOError::AlreadyExists);
    EXPECT_EQ(IOResultOf("{CHDIR " + Q("SUB") + "}"), 0);
    // The stored directory has the spelling found on disk, Sub, and not the SUB that was typed.
    EXPECT_EQ(MacroDirectory, dir + "Sub/");
    // Emptied by hand so that the check at the end of the test can show that the refused CHDIR set
    // nothing.
    MacroDirectory.clear();
    EXPECT_FALSE(fs::exists(dir + "sub"));
    EXPECT_TRUE(errors.empty());

    // Several: nothing is read, written, made or removed.
    WriteFile("new.txt", "lower");
    ASSERT_TRUE(fs::create_directory(dir + "SUB"));
    // The middle of the notice. The folder is named without its closing slash, hence the last
    // character is cut from dir.
    const std::string several = ": several files in " + dir.substr(0, dir.size() - 1) + " differ from it only in case ";
    const struct {
        // name is the text as typed, which the notice repeats whole: for sub/inner it is the
        // parent that is in doubt, yet the full path is named. matches gives the entries in byte
        // order, capitals before small letters, so SUB comes before Sub.
        std::string commands, name, matches;
    } cases[] = {
        {"{FILEERASE " + Q("New.txt") + "}", "New.txt", "(NEW.TXT, new.txt)"},
        {"{OPEN 1,2," + Q("New.txt") + "}", "New.txt", "(NEW.TXT, new.txt)"},
        {"{APPEND 1," + Q("New.txt") + "}", "New.txt", "(NEW.TXT, new.txt)"},
        {"{OPEN 1,1," + Q("New.txt") + "}", "New.txt", "(NEW.TXT, new.txt)"},
        {"{CHDIR " + Q("sub") + "}", "sub", "(SUB, Sub)"},
        {"{RMDIR " + Q("sub") + "}", "sub", "(SUB, Sub)"},
        {"{MKDIR " + Q("sub/inner") + "}", "sub/inner", "(SUB, Sub)"},
    };
    for (const auto& c : cases) {
        errors.clear();
        EXPECT_EQ(IOResultOf(c.commands), IOError::AccessDenied) << c.commands;
        // A notice, not an error: the macro goes on.
        EXPECT_EQ(errors, std::vector<std::string>{dir + c.name + several + c.matches}) << c.commands;
        CloseTextFiles();
    }
    EXPECT_EQ(ReadFile("NEW.TXT"), "x\r\nx\r\n");
    EXPECT_EQ(ReadFile("new.txt"), "lower");
    EXPECT_TRUE(IsDirectory("Sub") && IsDirectory("SUB"));
    // With two candidates, neither a third spelling nor an inner directory in either of them may
    // appear.
    EXPECT_FALSE(Exists("New.txt") || Exists("Sub/inner") || Exists("SUB/inner"));
    EXPECT_TRUE(MacroDirectory.empty());
}

TEST_F(FileCommandsTest, NoCommandStartsAProgram) {
    // Each text holds a touch of this file in a form a shell would run. If a word handed its name
    // to a shell, the file would exist afterwards. What the words report is not checked, since the
    // texts are merely odd file names to them.
    const std::string marker = dir + "RAN";
    const std::string hostile[] = {"|touch " + marker, "$(touch " + marker + ")", "`touch " + marker + "`",
                                   "x;touch " + marker, "x&&touch " + marker};
    for (const std::string& h : hostile) {
        const std::string q = "\"" + h + "\"";
        // MKDIR and the text files may leave entries behind, but the check is for the marker
        // alone. Handles and the macro directory are put back after each word, so that a CHDIR
        // that worked cannot change where the next names start.
        for (const std::string& m :
             {"{OPEN 1,2," + q + "}{WRITE 1,\"x\"}{CLOSE 1}", "{APPEND 1," + q + "}", "{OPEN 1,1," + q + "}",
              "{MKDIR " + q + "}", "{CHDIR " + q + "}", "{RMDIR " + q + "}", "{FILEERASE " + q + "}",
              "{FILEEXPORT " + q + ",A1,1}", "{FILEIMPORT " + q + ",A1,0}", "{FILEIMPORT " + q + ",A1,1}",
              "{FILEMERGE " + q + ",A1,,}", "{FILEOPEN " + q + "}", "{FILESAVEAS " + q + ",0}"}) {
            Macro(m);
            CloseTextFiles();
            MacroDirectory.clear();
            EXPECT_FALSE(fs::exists(marker)) << m;
            // The small-letter spelling is looked for as well, in case a word changed the case of
            // its text before using it.
            EXPECT_FALSE(fs::exists(marker.substr(0, marker.size() - 3) + "ran")) << m;
        }
    }
}

TEST_F(FileCommandsTest, SaveAsModeZeroSavesSafelyWithABackup) {
    MakeBackups = 1;
    WriteFile("KEEP.WKS", "old");
    Put("A1", "42");
    // The typed small letters find KEEP.WKS, which is replaced, while its old contents move to
    // KEEP.WKB because backups are on. The LET after the save shows that the macro went on.
    Macro("{FILESAVEAS " + Q("keep.wks") + ",0}{LET B1,1}");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Num("B1"), 1);
    EXPECT_TRUE(IsWorksheetFile(dir + "KEEP.WKS"));
    EXPECT_EQ(ReadFile("KEEP.WKB"), "old");
    // No entry with \".~\" in its name may stay beside the saved file and its backup.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
    // A file that may not be written stays as it was, and the macro stops there.
    WriteFile("RO.WKS", "ro");
    fs::permissions(dir + "RO.WKS", fs::perms::owner_read);
    Macro("{FILESAVEAS " + Q("RO.WKS") + ",0}{LET B2,1}");
    ASSERT_EQ(errors.size(), 1u);
    // Unlike the text file words, a failed worksheet save gives an error and ends the macro, which
    // is why B2 stays empty and no @IORESULT is read.
    EXPECT_EQ(errors[0], "Error:Cannot write " + dir + "RO.WKS: Permission denied; the old file was kept");
    EXPECT_EQ(ReadFile("RO.WKS"), "ro");
    EXPECT_TRUE(Empty("B2"));
    // Any other mode asks with the Save As dialog, offering the name.
    std::string offered;
    // The hook answers in place of the dialog. The name offered and the name chosen differ on
    // purpose, so the file made shows that the answer was used and not the text from the macro.
    FileDialogHook = [&](const TFileDialogSpec& spec) {
        offered = spec.fileName.toStdString();
        return TFileDialogResult{true, QString::fromStdString(dir + "chosen.wks"), 1};
    };
    Macro("{FILESAVEAS " + Q("offer.wks") + ",1}");
    EXPECT_EQ(offered, "OFFER.WKS");
    EXPECT_TRUE(IsWorksheetFile(dir + "CHOSEN.WKS"));
    // The sheet takes the chosen name as its own, with the file name in capitals and the directory
    // part as it was.
    EXPECT_EQ(ActiveSheet()->Caption(), dir + "CHOSEN.WKS");
}

TEST_F(FileCommandsTest, FileSaveSavesAsTheMenuDoes) {
    // A new sheet has no name yet: Save asks for one.
    int asked = 0;
    FileDialogHook = [&](const TFileDialogSpec&) {
        ++asked;
        return TFileDialogResult{true, QString::fromStdString(dir + "saved.wks"), 1};
    };
    Put("A1", "3");
    Macro("{FILESAVE}");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(IsWorksheetFile(dir + "SAVED.WKS"));
    EXPECT_FALSE(ActiveSheet()->Modified());
    // The second save goes to the name the first one gave the sheet, so the dialog is not asked
    // again and the count stays at 1.
    Put("A1", "4");
    Macro("{FILESAVE}");
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(ActiveSheet()->Modified());
}

TEST_F(FileCommandsTest, FileDocSetsTheDocumentInformation) {
    // The rows build on each other: the title set by the first must still be there after the later
    // ones. Number 0 sets the title; 1 and 5 both set the comments.
    struct {
        int n;
        const char* title;
        const char* comments;
    } cases[] = {{0, "My title", ""}, {1, "My title", "Some words"}, {5, "My title", "Some words"}};
    for (const auto& c : cases) {
        // The modified mark is cleared and stored first, so that finding it set again is the work
        // of FILEDOC. This matters most for 5, whose comments equal those already there and would
        // prove nothing by themselves.
        ActiveSettings.modified = 0;
        ActiveSheet()->StoreSettings();
        const std::string text = c.n == 0 ? "My title" : "Some words";
        Macro("{FILEDOC " + std::to_string(c.n) + ",\"" + text + "\"}");
        EXPECT_EQ(ActiveSettings.title.str(), c.title) << c.n;
        EXPECT_EQ(ActiveSettings.comments.str(), c.comments) << c.n;
        EXPECT_TRUE(ActiveSheet()->Modified()) << c.n;
        // The settings exist twice, as the active copy and in the sheet's document. The command
        // has to reach both, or the change would be missing from one of them.
        EXPECT_EQ(ActiveSheet()->Document()->settings.title.str(), c.title) << c.n;
    }
}

TEST_F(FileCommandsTest, FileExitClosesTheMainWindowAfterItsQuestions) {
    Put("A1", "1");
    // An unmodified sheet would give no reason to ask, and the test needs the question in order to
    // answer it with Cancel.
    ActiveSheet()->SetModified();
    int asked = 0;
    ConfirmHook = [&](const std::string&) {
        ++asked;
        return TSaveAnswer::Cancel;
    };
    Macro("{FILEEXIT 0}{LET B1,1}");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(form->isVisible());
    // Cancel keeps the window and lets the macro continue with its next command.
    EXPECT_EQ(Num("B1"), 1);
    ConfirmHook = [&](const std::string&) {
        ++asked;
        return TSaveAnswer::No;
    };
    Macro("{FILEEXIT 0}");
    // The count runs on over both hooks: one question from the first FILEEXIT and one from the
    // second.
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(form->isVisible());
}

// Adds a second worksheet file for the commands that open, merge and retrieve. The cells sit far
// from A1, so what a merge brings in is easy to tell from what a test puts there itself.
class WorksheetFilesTest : public FileCommandsTest {
protected:
    // OTHER.WKS: the sheet with 7 in X100, 10 and a formula in Z100..Z101.
    void SaveOther() {
        Put("X100", "7");
        Put("Z100", "10");
        Put("Z101", "+Z100*2");
        // The cells are put into the test's own sheet before it is written, so that sheet starts
        // out with them too.
        ASSERT_TRUE(WriteWorksheetFile(dir + "OTHER.WKS", false, TRangeRec{}));
    }
    // The spelling that captions and FindSheetWindow use, with the file name in capitals.
    std::string OtherName() { return dir + "OTHER.WKS"; }
};

TEST_F(WorksheetFilesTest, FileOpenOpensBehindTheMacrosWindow) {
    SaveOther();
    TForm2* own = ActiveSheet();
    // The name is given without its extension and in small letters, and still finds OTHER.WKS. B2
    // is set after the open, so its place shows which sheet the macro goes on working in.
    Macro("{FILEOPEN " + Q("other") + "}{LET B2,5}");
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(SheetWindows().size(), 2u);
    EXPECT_EQ(ActiveSheet(), own);
    EXPECT_EQ(Num("B2"), 5);
    // Windows are numbered from 0, so 1 is the one opened second; -1 further down means that no
    // window has the file.
    EXPECT_EQ(FindSheetWindow(OtherName()), 1);
    // Open already: nothing happens.
    Macro("{FILEOPEN " + Q("OTHER.wks") + "}");
    EXPECT_EQ(SheetWindows().size(), 2u);
    EXPECT_EQ(ActiveSheet(), own);
    // FILEFOCUS brings it to the front, FILECLOSE closes it.
    Macro("{FILEFOCUS " + Q("other") + "}");
    ASSERT_NE(ActiveSheet(), own);
    EXPECT_EQ(ActiveSheet()->Caption(), OtherName());
    EXPECT_EQ(Num("X100"), 7);
    // The 5 went to the macro's own sheet, not to the one that was opened.
    EXPECT_TRUE(Empty("B2"));
    Macro("{FILECLOSE " + Q("other.wks") + "}");
    EXPECT_EQ(SheetWindows().size(), 1u);
    EXPECT_EQ(FindSheetWindow(OtherName()), -1);
    // A file that is no worksheet is refused as File > Open refuses it.
    WriteFile("junk.wks", "junk");
    Macro("{FILEOPEN " + Q("junk") + "}{LET B3,1}");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Error:Invalid WKS File!");
    EXPECT_EQ(SheetWindows().size(), 1u);
    EXPECT_TRUE(Empty("B3"));
}

TEST_F(WorksheetFilesTest, ClosingTheMacrosOwnSheetEndsTheMacro) {
    ASSERT_TRUE(WriteWorksheetFile(dir + "OWN.WKS", false, TRangeRec{}));
    ActiveSheet()->SetFileName(dir + "OWN.WKS");
    // The sheet needs a file name before FILECLOSE can find it as \"own\".
    ActiveSheet()->StoreSettings();
    Put("A1", "{FILECLOSE " + Q("own") + "}{LET B1,1}");
    Put("A2", "{LET B2,1}");
    ConfirmHook = [](const std::string&) { return TSaveAnswer::No; };
    // The macro runs from cells of the very sheet it closes. Neither the rest of A1 nor A2 may be
    // carried out, as the cells they would be read from are gone with the sheet; the end shows in
    // MacroRunning and in the empty error list.
    Run("A1");
    EXPECT_TRUE(SheetWindows().empty());
    EXPECT_EQ(MacroRunning, 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(WorksheetFilesTest, FileNewLeavesTheMacrosWindowInFront) {
    TForm2* own = ActiveSheet();
    Macro("{FILENEW}{LET A3,9}");
    ASSERT_EQ(SheetWindows().size(), 2u);
    EXPECT_EQ(ActiveSheet(), own);
    EXPECT_EQ(Num("A3"), 9);
    EXPECT_TRUE(SheetWindows()[1]->Untitled);
}

TEST_F(WorksheetFilesTest, FileRetrieveModeTwoDiscardsEverySheetAndEndsTheMacro) {
    SaveOther();
    Macro("{FILENEW}");
    // Put after SaveOther, so OTHER.WKS does not hold it: an empty D4 at the end means the old
    // sheet was dropped and not merged with the new one.
    Put("D4", "1");
    ActiveSheet()->SetModified();
    int asked = 0;
    ConfirmHook = [&](const std::string&) {
        // Cancel would keep the sheets if anything were asked, so the single window left at the
        // end and the count of 0 both show that mode 2 asks nothing.
        ++asked;
        return TSaveAnswer::Cancel;
    };
    Put("A1", "{FILERETRIEVE " + Q("other") + ",2}{LET B9,1}");
    Run("A1");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(MacroRunning, 0);
    ASSERT_EQ(SheetWindows().size(), 1u);
    EXPECT_EQ(ActiveSheet()->Caption(), OtherName());
    EXPECT_EQ(Num("X100"), 7);
    EXPECT_TRUE(Empty("D4"));
    EXPECT_TRUE(Empty("B9"));
}

TEST_F(WorksheetFilesTest, FileMergeTakesTheFlagsOfItsHowText) {
    SaveOther();
    // The text picks formulas or values and how numbers combine with the target, which holds 1.
    // Replacing gives 10, \"s\" adds to 11, and \"D\" or \"RS\" subtracts to -9. In \"RSDF\" the F
    // is the fourth character and is not read, so values are merged.
    struct {
        const char* how;
        int32_t flags; // as the merge dialog passes them
        double first;
        bool formula;
    } cases[] = {
        {"", ReadValuesOnly | 1, 10, false},
        {"FR", 1, 10, true},
        {"s", ReadValuesOnly | ReadAdd, 11, false},
        {"D", ReadValuesOnly | ReadSubtract, -9, false},
        {"RS", ReadValuesOnly | ReadSubtract, -9, false},
        {"RSDF", ReadValuesOnly | ReadSubtract, -9, false}, // only three count
    };
    for (const auto& c : cases) {
        // Both targets start from 1 each round, because add and subtract work on what is there. E2
        // and G2 are not reset, but go through the same rounds and so must stay equal.
        Put("E1", "1");
        Put("G1", "1");
        // Once by the command, once by the routine the merge dialog calls.
        Macro("{FILEMERGE " + Q("other") + ",E1,Z100..Z101,\"" + c.how + "\"}");
        CalcError = 0;
        // Columns and rows count from 0 with the column first, so 6, 0 is G1. The routine fills G
        // where the command filled E.
        ReadWorksheetFile(dir + "OTHER.WKS", c.flags | ReadMerge, TRangeRec{6, 0, 6, 0}, "Z100..Z101");
        EXPECT_EQ(Num("E1"), c.first) << c.how;
        EXPECT_EQ(Num("E1"), Num("G1")) << c.how;
        EXPECT_EQ(Num("E2"), Num("G2")) << c.how;
        // A merged formula still begins with its plus sign; a merged value does not.
        EXPECT_EQ(Contents("E2")[0] == '+', c.formula) << c.how << " " << Contents("E2");
    }
    EXPECT_TRUE(ActiveSheet()->Modified());
    EXPECT_TRUE(errors.empty());
}

// An empty quoted source is the whole file; a range name the file does not
// hold merges nothing and says so, which stops the macro.
TEST_F(WorksheetFilesTest, FileMergeOfAnEmptySourceTakesTheWholeFile) {
    SaveOther();
    Macro("{FILEMERGE " + Q("other") + ",A101,\"\",\"\"}");
    // The whole file lands with its A1 at A101, 100 rows down, so X100 arrives in X200 and Z100 in
    // Z200.
    EXPECT_EQ(Num("X200"), 7);
    EXPECT_EQ(Num("Z200"), 10);
    EXPECT_TRUE(errors.empty());
    for (const char* source : {"NOSUCH", "\"NOSUCH\"", "\"nosuch\""}) {
        errors.clear();
        Put("B1", "0");
        // A merge at A301 would bring X100 to X400 and Z100 to Z400, so those are the cells that
        // must stay empty. The message gives the range name in capitals however it was typed, and
        // the file without its directory.
        Macro("{FILEMERGE " + Q("other") + ",A301," + source + ",\"\"}{LET B1,1}");
        EXPECT_EQ(errors, std::vector<std::string>{"Error:Range name NOSUCH not found in OTHER.WKS"}) << source;
        EXPECT_EQ(Num("B1"), 0) << source;
        EXPECT_TRUE(Empty("X400") && Empty("Z400")) << source;
    }
}

TEST_F(WorksheetFilesTest, ImportAndExportGiveWhatTheExchangeRoutinesGive) {
    WriteFile("in.prn", "1 2 \"x\"\r\nabc\r\n");
    for (int mode : {0, 1}) {
        Macro("{FILEIMPORT " + Q("in.prn") + ",D1," + std::to_string(mode) + "}");
        CalcError = 0;
        // The routine counts its modes one above the command's. Row 0, column 12 is M1, nine
        // columns right of D1, so the cells are compared in pairs: D with M, E with N, F with O.
        ImportText(mode + 1, 0, 12, dir + "in.prn");
        for (const auto& [mine, theirs] : {std::pair{"D1", "M1"}, {"E1", "N1"}, {"F1", "O1"}, {"D2", "M2"}})
            EXPECT_EQ(Contents(mine), Contents(theirs)) << mode << " " << mine;
        EXPECT_NE(Contents("D2").find("abc"), std::string::npos) << mode;
        if (mode == 1) {
            // Splitting \"1 2\" into columns is expected of mode 1, where the second number stands
            // in a cell of its own.
            EXPECT_EQ(Num("E1"), 2);
        }
    }
    Put("A1", "1");
    Put("B1", "two");
    Put("A2", "+A1*3");
    for (int mode : {1, 2}) {
        Macro("{FILEEXPORT " + Q("mine.prn") + ",A1..B2," + std::to_string(mode) + "}");
        ASSERT_TRUE(ExportDelimited(dir + "theirs.prn", mode + 1, TRangeRec{0, 0, 1, 1}));
        EXPECT_EQ(ReadFile("mine.prn"), ReadFile("theirs.prn")) << mode;
        // Equal files prove little if both are empty, so the text is also checked for something
        // from the range.
        EXPECT_NE(ReadFile("mine.prn").find("3"), std::string::npos) << mode;
    }
    // Mode 0 writes the range as a worksheet extract.
    Macro("{FILEEXPORT " + Q("part.wks") + ",A1..B2,0}");
    EXPECT_TRUE(IsWorksheetFile(dir + "PART.WKS"));
    EXPECT_TRUE(errors.empty());
}

// A text export and an import find their file by the names rule; where
// several files match, the word stops the macro with the message the
// worksheet words give, and no file is made.
TEST_F(WorksheetFilesTest, TextExportAndImportFindTheirFileByTheNamesRule) {
    ASSERT_TRUE(fs::create_directory(dir + "Z2"));
    Put("A1", "'abc");
    // The folder part is matched by case as well: z2 leads to Z2. The new file keeps its typed
    // small letters, where a worksheet file gets capitals.
    Macro("{FILEEXPORT " + Q("z2/out.csv") + ",A1..A1,2}");
    EXPECT_EQ(ReadFile("Z2/out.csv"), "abc\r\n");
    ASSERT_TRUE(fs::create_directory(dir + "Reports"));
    Macro("{FILEEXPORT " + Q("reports/x.txt") + ",A1..A1,2}");
    EXPECT_EQ(ReadFile("Reports/x.txt"), "abc\r\n");
    WriteFile("Z2/OUT.CSV", "keep\r\n");
    WriteFile("notes.txt", "lower\r\n");
    WriteFile("Notes.txt", "capital\r\n");
    WriteFile("NOTES.TXT", "upper\r\n");
    // Three files differ only in case, yet the exact name decides and no message appears. Once
    // notes.txt is removed below, the same name fits two files and becomes doubtful.
    Macro("{FILEIMPORT " + Q("notes.txt") + ",D1,0}");
    EXPECT_NE(Contents("D1").find("lower"), std::string::npos) << Contents("D1");
    EXPECT_TRUE(errors.empty());
    fs::remove(dir + "notes.txt");
    const std::string several = " differ from it only in case ";
    const struct {
        // An empty folder stands for the temporary directory itself.
        std::string word, name, folder, matches;
    } cases[] = {
        {"{FILEEXPORT " + Q("Z2/Out.csv") + ",A1..A1,1}", "Z2/Out.csv", "Z2", "(OUT.CSV, out.csv)"},
        {"{FILEEXPORT " + Q("Z2/Out.csv") + ",A1..A1,0}", "Z2/Out.csv", "Z2", "(OUT.CSV, out.csv)"},
        {"{FILEIMPORT " + Q("notes.txt") + ",D5,0}", "notes.txt", "", "(NOTES.TXT, Notes.txt)"},
        {"{FILEIMPORT " + Q("notes.txt") + ",D5,1}", "notes.txt", "", "(NOTES.TXT, Notes.txt)"},
    };
    for (const auto& c : cases) {
        errors.clear();
        Macro(c.word + "{LET B9,1}");
        // The message names the folder without a closing slash: dir loses its last character,
        // while dir and \"Z2\" joined have none.
        const std::string folder = c.folder.empty() ? dir.substr(0, dir.size() - 1) : dir + c.folder;
        EXPECT_EQ(errors, std::vector<std::string>{"Error:" + dir + c.name + ": several files in " + folder + several +
                                                   c.matches})
            << c.word;
        EXPECT_TRUE(Empty("B9")) << c.word << ": the macro went on";
    }
    EXPECT_TRUE(Empty("D5"));
    EXPECT_EQ(ReadFile("Z2/OUT.CSV"), "keep\r\n");
    // Mode 0 writes a worksheet, so a file with the extension .WKS is looked for too.
    EXPECT_FALSE(Exists("Z2/Out.csv") || Exists("Z2/OUT.WKS"));
}

TEST_F(WorksheetFilesTest, ABadRangeStopsTheCommandAtTheMacroCell) {
    WriteFile("in.prn", "abc\r\n");
    for (const std::string& m : {"{FILEIMPORT " + Q("in.prn") + ",NOSUCH,0}{LET B1,1}",
                                 "{FILEEXPORT " + Q("x.prn") + ",A1..,1}{LET B1,1}",
                                 "{FILEMERGE " + Q("in.prn") + ",NUL,,}{LET B1,1}",
                                 "{FILEPICK " + Q("") + ",\"\",ZZZ0}{LET B1,1}"}) {
        errors.clear();
        // The macro stands in A10 so that the message can name its cell. A1, the first cell of the
        // sheet, is checked to stay empty, as a range that failed to parse might otherwise be used
        // as if it were A1.
        Put("A10", m);
        Run("A10");
        ASSERT_EQ(errors.size(), 1u) << m;
        EXPECT_EQ(errors[0], "Error:\rSyntax Error:A10") << m;
        EXPECT_TRUE(Empty("B1")) << m;
        EXPECT_TRUE(Empty("A1")) << m;
    }
    EXPECT_FALSE(Exists("X.PRN"));
}

TEST_F(WorksheetFilesTest, AProtectedTargetStopsTheCommandUnapplied) {
    SaveOther();
    WriteFile("in.prn", "abc\r\n");
    FileDialogHook = [&](const TFileDialogSpec&) {
        return TFileDialogResult{true, QString::fromStdString(dir + "picked.txt"), 1};
    };
    // With protection on, the commands are run as text through Macro, so the test has no macro
    // cell to write. The hook above answers FILEPICK, which gets its name and is refused when
    // entering it.
    ActiveSettings.protection = 1;
    for (const std::string& m : {"{FILEIMPORT " + Q("in.prn") + ",A30,0}{LET B1,1}",
                                 "{FILEMERGE " + Q("other") + ",A30,Z100..Z101,\"FR\"}{LET B1,1}",
                                 "{FILEPICK " + Q("") + ",\"\",A30}{LET B1,1}"}) {
        errors.clear();
        Macro(m);
        EXPECT_EQ(errors, std::vector<std::string>{"Error:Protected Cell"}) << m;
        EXPECT_TRUE(Empty("A30")) << m;
        // The merge source has two rows, so its second cell would land in A31.
        EXPECT_TRUE(Empty("A31")) << m;
        EXPECT_TRUE(Empty("B1")) << m;
    }
    ActiveSettings.protection = 0;
}

TEST_F(WorksheetFilesTest, FilePickEntersTheChosenName) {
    TFileDialogSpec seen;
    bool choose = true;
    FileDialogHook = [&](const TFileDialogSpec& spec) {
        seen = spec;
        return TFileDialogResult{choose, QString::fromStdString(dir + "picked.txt"), 1};
    };
    Macro("{FILEPICK " + Q("start.txt") + ",\"Text|*.txt\",C3}");
    EXPECT_NE(Contents("C3").find(dir + "picked.txt"), std::string::npos) << Contents("C3");
    // The path given to FILEPICK is split for the dialog: the directory with its slash, the file
    // name, and the filter unchanged.
    EXPECT_EQ(seen.initialDir.toStdString(), dir);
    EXPECT_EQ(seen.fileName.toStdString(), "start.txt");
    EXPECT_EQ(seen.filter.toStdString(), "Text|*.txt");
    // Cancelled: the empty text is entered.
    choose = false;
    Macro("{FILEPICK " + Q("start.txt") + ",\"Text|*.txt\",C3}");
    EXPECT_EQ(Contents("C3").find("picked"), std::string::npos);
    std::string shown;
    // Column 2, row 2 counted from 0 is C3.
    CellStringValue(FindCell(2, 2), shown);
    EXPECT_EQ(shown, "");
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace krv
