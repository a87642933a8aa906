#pragma once
// The @LINK cache: values of cells of other worksheet files, registered by
// the first evaluation of a @LINK formula and filled when the linked files
// are read in link mode.
#include <cstdint>
#include <string>
#include <vector>

namespace krv {

struct TLinkEntry {
    int16_t col = 0;
    int16_t row = 0;  // within its page
    int16_t col2 = 0; // second column of the parsed address (kept, not read)
    int16_t page = 0; // 0 = A
    bool isText = false;
    bool valid = false;
    double number = 0;
    std::string text;
};

struct TLinkFile {
    std::string name; // upper case, as written in the @LINK text
    std::vector<TLinkEntry> entries; // by page, then row, then column
};

// The linked files in order of first use.
extern std::vector<TLinkFile> LinkFiles;
// The entry found or inserted last: its file and its place in the file's
// entries (-1 when none). During a link-mode read, the next entry to fill.
extern int LinkCursorFile;
extern int LinkCursor;
// Tells SetLinkValue that the value being stored is a text.
extern bool LinkIsText;

// "A".."Z" give 0..25; two letters (first - "A" + 1) x 26 + (second - "A").
int PageIndex(const std::string& letters);

// Finds or adds the file (exact name) and the entry (col, row, page); the
// cursor is left on the entry.
TLinkEntry& LinkLookupOrAdd(const std::string& fileName, int col, int row, int col2, int page);

// Puts the cursor on the first entry of file i, for a link-mode read.
void StartLinkFile(int file);
// A cell value read from the current link file, in file order: stored in the
// entry at (row, col) (rows counted through all pages of the active sheet),
// a text when LinkIsText, else the number.
void SetLinkValue(int row, int col, double number, const std::string& text);

// Installs the @LINK handler into the evaluator's dispatch table.
void InstallLinkFunctions();

} // namespace krv
