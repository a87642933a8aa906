#pragma once
// What the macro file commands keep between commands: the text files a
// macro writes by handle, and the directory its relative names start from.
// Macro files come from other people, so nothing here runs a program, opens
// anything but a regular file, or moves the program's own directory.
#include <cstdint>
#include <cstdio>
#include <string>

namespace krv {

// Text-file handles run 1..TextFileCount.
constexpr int TextFileCount = 5;

// The platform's error numbers the text-file and directory commands leave
// in LastIOResult (0 is success).
namespace IOError {
constexpr int32_t FileNotFound = 2, PathNotFound = 3, TooManyFiles = 4, AccessDenied = 5, InvalidHandle = 6,
                  InvalidMode = 12, DiskFull = 112, DirectoryNotEmpty = 145, AlreadyExists = 183,
                  NotOpen = 103, NotOpenForOutput = 105, GeneralFailure = 31;
}

// The text-file open modes of OPEN.
enum TTextFileMode : int { TextRead = 1, TextRewrite = 2, TextAppend = 3 };

// One slot of the text-file table: made by OPEN, given back by CLOSE.
struct TTextFileSlot {
    std::string name;          // the path as opened
    int mode = 0;              // the mode asked for
    std::FILE* file = nullptr; // nullptr when the mode opened nothing
};

// The slot of a handle, nullptr when none is made (or the handle is no
// handle of the table).
const TTextFileSlot* TextFileSlot(int handle);
// Closes every text file and gives the slots back.
void CloseTextFiles();

// The directory CHDIR set, with its trailing separator; empty means the
// program's current directory.
extern std::string MacroDirectory;
// A name as the macro commands reach it: a relative name starts at
// MacroDirectory ("\" counts as a separator).
std::string MacroPath(const std::string& name);
// The file or folder a word that never stops the macro names, reached as
// MacroPath does and found by the names rule (disk_path.h). False for a name
// several entries match: a notice names them and @IORESULT becomes 5
// (access denied), for no file is taken.
bool FoundMacroPath(const std::string& name, std::string& path);

// The platform's error number of a system error (errno) on path.
int32_t IOErrorNumber(int error, const std::string& path);

// The text-file and directory family: OPEN, APPEND, WRITE, WRITELN, CLOSE,
// CHDIR, MKDIR, RMDIR by their letter.
void ExecTextFileCommand(char letter);

} // namespace krv
