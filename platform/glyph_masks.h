#pragma once
// Text the canvas draws itself: the coverage of each glyph, as Qt's raster
// engine lays it round a whole pen position, blended straight into a 32-bit
// image. Graphs draw labels by the thousand; a glyph run a text costs more.
#include <QFont>
#include <QRawFont>
#include <QRect>
#include <cstdint>
#include <vector>

#include "platform/canvas.h"

namespace krv {

// How Qt's raster engine covers the pixels round an integral pen position
// with one glyph: drawing by the thousand (graph labels) blends these
// straight into the image instead of a glyph run per text.
struct TGlyphMask {
    enum State : uint8_t { Unmade, Usable, QtOnly };
    State state = Unmade;
    int dx = 0, dy = 0, w = 0, h = 0; // box relative to the pen position
    int reach = 0;                    // columns of the box the blocks reach (w and a few of coverage 0)
    // The coverage cut once into blocks of eight or four pixels of a row, so
    // that a glyph costs no test a row: blocks of coverage 0 are left out (they
    // keep the pixels), blocks all 255 store the colour itself, the rest blend.
    // Grouped by kind: the blocks of kind k are [kindEnd[k - 1], kindEnd[k]).
    enum Kind { Solid8, Solid4, Blend8, Blend4, Kinds };
    static constexpr int Width(int kind) { return kind == Solid8 || kind == Blend8 ? 8 : 4; }
    struct TBlock {
        int16_t x, y; // first pixel, relative to the box
    };
    std::vector<TBlock> blocks;
    int kindEnd[Kinds] = {};
    // For the pixels of the blending blocks, block after block: the coverage...
    std::vector<uint8_t> cover;
    // ... 255 - coverage in the 16-bit lanes of the pixels' bytes, in the order
    // that the eight pixel blend unpacks them (0 1 | 4 5, then 2 3 | 6 7) and
    // the four pixel one widens them (0 1 | 2 3) ...
    struct alignas(32) TLanes {
        uint16_t lane[16];
    };
    std::vector<TLanes> keep;
    // ... and the colour's part (ByteMul(colour, coverage)) for the colour last drawn in.
    std::vector<uint32_t> tinted;
    uint32_t tintedColour = 0;
};

// Glyphs and advances of one font for the 8-bit characters.
struct TGlyphTable {
    QRawFont raw;
    quint32 index[256] = {};
    qreal advance[256] = {};
    mutable TGlyphMask masks[256]; // made on first use
};

// An opaque text colour and its multiples at every coverage, so that a
// pixel blended on its own costs one multiply.
struct TTint {
    uint32_t colour;
    uint32_t shade[256];
    explicit TTint(uint32_t c);
};

// Records glyph's coverage once; the mask stays Qt's to draw when blending
// it would not give Qt's own pixels.
void MakeMask(const QRawFont& raw, quint32 glyph, TGlyphMask& m);
// Blends the glyph whose box has its top-left pixel at (gx, gy) (device
// pixels), within clip.
void BlendGlyph(uchar* bits, qsizetype bytesPerLine, int gx, int gy, TGlyphMask& m, const QRect& clip,
                const TTint& tint);
// The glyph table of a font, made on first use and kept for the run.
const TGlyphTable* GlyphsFor(const TFont& f, const QFont& q);

} // namespace krv
