#pragma once
// Lookup, cell and information @functions: table lookups, cells by address
// or position, cell attributes, and facts about the program, the document
// and files.
#include <cstdint>

namespace krv {

// The result code of the last text-file or directory command of a macro
// (0 success, otherwise the system's error number); @IORESULT reads and
// resets it.
extern int32_t LastIOResult;

// Puts the handlers of this family into OpHandlers.
void InstallLookupFunctions();

} // namespace krv
