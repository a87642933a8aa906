#pragma once
// The rows of the text @functions, row(opcode, name, argument class, handler):
// the catalogue (function_catalogue.cpp) takes the first three,
// InstallTextFunctions in functions_text.cpp the handlers. Only those two
// sources read this list, so that a new row recompiles them and no other.
#define KRV_TEXT_FUNCTIONS(row) \
    row(70, "LENGTH", ClassFunc1, LengthHandler) \
    row(71, "VAL", ClassFunc1, ValHandler) \
    row(72, "STR", ClassFunc2, StrHandler) \
    row(73, "MID", ClassFunc3, MidHandler) \
    row(74, "CHR", ClassFunc1, ChrHandler) \
    row(75, "ORD", ClassFunc1, OrdHandler) \
    row(76, "FIND", ClassFunc3, FindHandler) \
    row(101, "REPEAT", ClassFunc2, RepeatHandler) \
    row(102, "UPPER", ClassFunc1, CaseHandler) \
    row(103, "LOWER", ClassFunc1, CaseHandler) \
    row(104, "LEFT", ClassFunc2, LeftRightHandler) \
    row(105, "RIGHT", ClassFunc2, LeftRightHandler) \
    row(106, "REPLACE", ClassFunc1, nullptr) \
    row(107, "PROPER", ClassFunc1, CaseHandler) \
    row(109, "TRIM", ClassFunc1, CaseHandler) \
    row(110, "CLEAN", ClassFunc1, CaseHandler) \
    row(113, "EXACT", ClassFunc2, ExactHandler) \
    row(146, "HEX", ClassFunc1, HexHandler) \
    row(147, "DEC", ClassFunc1, DecHandler) \
    row(180, "DMS", ClassFunc1, DmsHandler)
