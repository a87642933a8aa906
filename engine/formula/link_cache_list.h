#pragma once
// The rows of the @LINK family, row(opcode, name, argument class, handler):
// the catalogue (function_catalogue.cpp) takes the first three,
// InstallLinkFunctions in link_cache.cpp the handlers. Only those two sources
// read this list, so that a new row recompiles them and no other.
#define KRV_LINK_FUNCTIONS(row) \
    row(123, "LINK", ClassFunc1, LinkHandler)
