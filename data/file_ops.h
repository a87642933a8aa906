#pragma once
// Worksheet documents to and from disk: saving with a backup, extracts,
// opening, merging, values-only reads of external sheets, the @LINK refresh
// and the small file queries of the Open and Merge dialogs.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/store/records.h"

namespace krv {

// Flags of ReadWorksheetFile.
constexpr int32_t ReadAdd = 2;            // with ReadMerge: add the file's numbers
constexpr int32_t ReadSubtract = 3;       // with ReadMerge: subtract them
constexpr int32_t ReadValuesOnly = 0x04;  // with ReadMerge
constexpr int32_t ReadMerge = 0x10;       // at the target's first cell
constexpr int32_t ReadUnresolved = 0x20;  // no recalculation after a merge
constexpr int32_t ReadExternalSheet = ReadMerge | ReadValuesOnly | ReadUnresolved;

// Set when a loaded formula uses @LINK; the Open command then recalculates
// all windows.
extern bool LoadFoundLinks;

// Writes the current document (extract: only the range's cells, relative to
// its first cell). The file is written beside the old one and takes its
// place only once complete, the old one becoming the backup when backups
// are on; a failure leaves the old file as it was and the document
// modified. False after a failure (reported through ShowError).
bool WriteWorksheetFile(const std::string& name, bool extract, const TRangeRec& range);

// Reads a file into the current document; source (merge only) is a range
// name of the file, a range text with "..", or empty for the whole file.
void ReadWorksheetFile(const std::string& name, int32_t flags, const TRangeRec& target, const std::string& source);
// The same for a stream already in memory.
void ReadWorksheetBytes(const uint8_t* data, size_t size, int32_t flags, const TRangeRec& target,
                        const std::string& source);

// Turns the file-form references of the loaded formulas among the cells
// into cells and registers them, in the order of the sheet's rows and
// columns. False when the pool could not hold them all: some reference or
// dependents node is missing.
bool ResolveLoadedFormulas(std::vector<PoolRef>& cells);

// Reads every file of the @LINK cache in link mode.
void RefreshFileLinks();

// Appends "NAME: RANGE" (at most 16 characters) for each range name of the file.
void ListFileNames(const std::string& name, std::vector<std::string>& list);

// True when the file exists and begins with a record of length 2.
bool IsWorksheetFile(const std::string& name);

// The name of the backup: the last character replaced by B.
std::string BackupFileName(const std::string& name);

// Installs the loader of external sheets into the evaluator.
void InitWorksheetFiles();

} // namespace krv
