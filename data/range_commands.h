#pragma once
// The commands that change every cell of a range of the current document in
// one way, the special copy, the clipboard copy, cut and paste, and the two
// commands on the document's user functions. They take the undo snapshot
// where a cell's contents change and do not repaint: the caller marks the
// document modified and refreshes the view (cut and paste refresh it).
#include <cstdint>
#include <string>

#include "engine/store/memory_pool.h"
#include "engine/store/records.h"

namespace krv {

// The system clipboard as the range commands see it. The windows side
// installs the real one; without it a clipboard that holds nothing answers.
class TClipboardPort {
public:
    virtual ~TClipboardPort() = default;
    // An id for a private format name; the same name gives the same id.
    virtual uint16_t RegisterFormat(const std::string& name) {
        (void)name;
        return 0;
    }
    // Empties the clipboard and puts both blocks on it at once: the private
    // block under its format, the text block as plain text.
    virtual bool Put(uint16_t format, const std::string& privateBlock, const std::string& textBlock) {
        (void)format;
        (void)privateBlock;
        (void)textBlock;
        return false;
    }
    // The clipboard's data in the private format, or as plain text; false when it holds none.
    virtual bool Get(uint16_t format, std::string& bytes) {
        (void)format;
        (void)bytes;
        return false;
    }
    // replaced: how many characters of the text the sheet cannot hold
    // (each became "?").
    virtual bool GetText(std::string& bytes, int& replaced) {
        (void)bytes;
        replaced = 0;
        return false;
    }
    // The active view shows the cells again.
    virtual void RefreshView() {}
};

TClipboardPort& ClipboardPort();
// nullptr puts the empty stand-in back.
void SetClipboardPort(TClipboardPort* port);

// Id of the private clipboard format "KRV32D"; 0 until registered.
extern uint16_t SheetClipboardFormat;
void RegisterSheetClipboardFormat();

// Special copy modes.
enum CopySpecialMode : int { CopyFormula = 0, CopyValue = 1, CopyTranspose = 2, CopyScale = 3, CopyInvert = 4 };
// Case modes.
enum ChangeCaseMode : int { CaseLower = 0, CaseUpper, CaseProper, CaseTidySpaces, CaseNoSpaces, CaseNoControls };

// The label prefixes of alignment codes 1 left, 2 right, 3 centre (entry 0 is no code).
inline constexpr char AlignPrefixChars[4] = {'\0', '\'', '"', '^'};

// False for an absent cell; true on an unprotected sheet; else true when the cell is not locked.
bool CellUnlocked(PoolRef cell);

void RangeErase(const TRangeRec& range);
void RangeSetFormat(const TRangeRec& range, TFormatCode format);
void RangeSetColors(const TRangeRec& range, TCellColor colour);
void RangeProtect(const TRangeRec& range);
void RangeUnprotect(const TRangeRec& range);
// Recalculates the range, which it leaves in CurRange.
void RangeLabelPrefix(const TRangeRec& range, char prefix);
void RangeChangeCase(const TRangeRec& range, int mode);
// Alignment codes 1..3; any other code is refused with "Out of Range".
void RangeJustify(const TRangeRec& range, int code);
void RangeRowHeights(const TRangeRec& range, int height);
void RangeColWidths(const TRangeRec& range, int width);
// The whole source is read before the destination is written; a single
// source cell fills the destination, a block goes to its first corner.
void RangeCopySpecial(int mode, const TRangeRec& source, const TRangeRec& destination, double factor);
void ClipboardCopy(const TRangeRec& range, bool cut);
// Text from another program that held characters the sheet cannot hold is
// pasted with "?" in their place, and says how many.
void ClipboardPaste(const TRangeRec& range);
// What a paste of text says of n characters it replaced by "?".
std::string ReplacedCharsText(int n);
void ExternalFunctionTable(const TRangeRec& range);
void ExternalFunctionReset();

} // namespace krv
