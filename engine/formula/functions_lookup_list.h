#pragma once
// The rows of the lookup, cell and information @functions, row(opcode, name,
// argument class, handler): the catalogue (function_catalogue.cpp) takes the
// first three, InstallLookupFunctions in functions_lookup.cpp the handlers.
// Only those two sources read this list, so that a new row recompiles them and
// no other.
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
