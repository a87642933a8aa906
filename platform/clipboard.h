#pragma once
// The system clipboard: plain text (CF_TEXT, Windows-1252 in the model,
// Unicode on the desktop) and private formats, each registered under a name
// that becomes a MIME type of its own.
#include <cstdint>
#include <string>
#include <vector>

namespace krv {

constexpr uint16_t CF_TEXT = 1;

// The same name gives the same id (from 0xC000 up); 0 for an empty name.
uint16_t RegisterClipboardFormat(const std::string& name);

struct TClipboardData {
    uint16_t format;
    std::string bytes; // CF_TEXT: up to its first NUL
};

// Empties the clipboard and puts all the blocks on it at once; false for an unknown format.
bool SetClipboardBlocks(const std::vector<TClipboardData>& blocks);
// The clipboard's data of the format; false when it holds none.
bool GetClipboardBlock(uint16_t format, std::string& bytes);
// Its plain text; replaced: how many of its characters have no
// Windows-1252 code (each became '?').
bool GetClipboardText(std::string& bytes, int& replaced);

} // namespace krv
