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

// The rows of this family, row(opcode, name, argument class, handler): the
// catalogue takes the first three, the installer above the handlers.
#define KRV_LOOKUP_FUNCTIONS(row) \
    row(68, "ISNUM", ClassFunc1, IsNumStrHandler) \
    row(69, "ISSTR", ClassFunc1, IsNumStrHandler) \
    row(79, "CELLPT", ClassFunc1, CellPtHandler) \
    row(85, "VTABLE", ClassFunc3, TableLookup) \
    row(90, "HTABLE", ClassFunc3, TableLookup) \
    row(98, "INDEX", ClassFunc3, IndexHandler) \
    row(99, "COLS", ClassFunc1, ColsRowsHandler) \
    row(100, "ROWS", ClassFunc1, ColsRowsHandler) \
    row(108, "CELL", ClassFunc2, CellHandler) \
    row(111, "S", ClassFunc1, SNHandler) \
    row(112, "N", ClassFunc1, SNHandler) \
    row(115, "@", ClassFunc1, AtHandler) \
    row(124, "HTERP", ClassFunc3, TableLookup) \
    row(125, "VTERP", ClassFunc3, TableLookup) \
    row(139, "MEMAVAIL", ClassFunc1, MemAvailHandler) \
    row(141, "DOSVER", ClassFunc0, NoArgHandler) \
    row(142, "VERSION", ClassFunc0, NoArgHandler) \
    row(143, "AUTO", ClassFunc0, NoArgHandler) \
    row(144, "PROTECT", ClassFunc0, NoArgHandler) \
    row(145, "QVIEW", ClassFunc1, QViewHandler) \
    row(148, "PATH", ClassFunc0, NoArgHandler) \
    row(151, "FILEINFO", ClassFunc2, FileInfoHandler) \
    row(152, "IORESULT", ClassFunc0, NoArgHandler) \
    row(156, "FILENAME", ClassFunc0, NoArgHandler) \
    row(186, "OSVER", ClassFunc0, NoArgHandler)
