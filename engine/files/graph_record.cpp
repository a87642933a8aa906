/*
 * Keeps the graph being worked on in CurGraph and the named graphs as pool records listed in
 * GraphTable. Records in the pool are little-endian bytes, CurGraph is in native form, and
 * GraphFields drives the conversion both ways. Saving, recalling and deleting first bring a name
 * to one normal form, look it up, and then work on its table index, where 0 means not found. Named
 * graphs fill entries 1 to GraphCount without a gap; entry 0 stays out of the searches.
 */
#include "engine/store/little_endian.h"
#include "engine/files/graph_record.h"

#include <cstring>

#include "engine/host/error_box.h"
#include "engine/values/text_routines.h"

namespace krv {

TGraphRec CurGraph{};
uint16_t GraphCount = 0;
// Entry 0 refers to the record in which the document switch keeps CurGraph. The extra element lets
// the last named graph sit at index MaxNamedGraphs.
PoolRef GraphTable[MaxNamedGraphs + 1]{};
uint16_t MergeGraphIndex = 0;

namespace {

// One entry per field in record order: its bytes and the width of one element.
// Fields are reached through byte offsets, never through references, because
// the packed members are not aligned.
struct FieldSpan {
    size_t offset;
    size_t bytes;
    size_t width;
};

// Widths 2 and 8 are converted element by element; width 1 is copied as it stands. A multi-byte
// field listed with width 1 would still pass the coverage check, but its byte order would then
// follow the machine.
constexpr FieldSpan GraphFields[] = {
    {offsetof(TGraphRec, Name), sizeof(TGraphRec::Name), 1},
    {offsetof(TGraphRec, XRange), sizeof(TGraphRec::XRange), 2},
    {offsetof(TGraphRec, SeriesRange), sizeof(TGraphRec::SeriesRange), 2},
    {offsetof(TGraphRec, LabelRange), sizeof(TGraphRec::LabelRange), 2},
    {offsetof(TGraphRec, GraphType), sizeof(TGraphRec::GraphType), 1},
    {offsetof(TGraphRec, Options), sizeof(TGraphRec::Options), 1},
    {offsetof(TGraphRec, AxisFlags), sizeof(TGraphRec::AxisFlags), 1},
    {offsetof(TGraphRec, Show), sizeof(TGraphRec::Show), 1},
    {offsetof(TGraphRec, LabelPlace), sizeof(TGraphRec::LabelPlace), 1},
    {offsetof(TGraphRec, XManual), sizeof(TGraphRec::XManual), 1},
    {offsetof(TGraphRec, XLow), sizeof(TGraphRec::XLow), 8},
    {offsetof(TGraphRec, XHigh), sizeof(TGraphRec::XHigh), 8},
    {offsetof(TGraphRec, YManual), sizeof(TGraphRec::YManual), 1},
    {offsetof(TGraphRec, YLow), sizeof(TGraphRec::YLow), 8},
    {offsetof(TGraphRec, YHigh), sizeof(TGraphRec::YHigh), 8},
    {offsetof(TGraphRec, Titles), sizeof(TGraphRec::Titles), 1},
    {offsetof(TGraphRec, Legends), sizeof(TGraphRec::Legends), 1},
    {offsetof(TGraphRec, XFormat), sizeof(TGraphRec::XFormat), 1},
    {offsetof(TGraphRec, YFormat), sizeof(TGraphRec::YFormat), 1},
    {offsetof(TGraphRec, XStep), sizeof(TGraphRec::XStep), 1},
    {offsetof(TGraphRec, YStep), sizeof(TGraphRec::YStep), 1},
    {offsetof(TGraphRec, Reserved450), sizeof(TGraphRec::Reserved450), 1},
    {offsetof(TGraphRec, Reserved454), sizeof(TGraphRec::Reserved454), 1},
    {offsetof(TGraphRec, ColourIndex), sizeof(TGraphRec::ColourIndex), 1},
    {offsetof(TGraphRec, BackColour), sizeof(TGraphRec::BackColour), 1},
    {offsetof(TGraphRec, Marker), sizeof(TGraphRec::Marker), 1},
    {offsetof(TGraphRec, LineStyle), sizeof(TGraphRec::LineStyle), 1},
    {offsetof(TGraphRec, Thickness), sizeof(TGraphRec::Thickness), 1},
    {offsetof(TGraphRec, Hatch), sizeof(TGraphRec::Hatch), 1},
    {offsetof(TGraphRec, Reserved535), sizeof(TGraphRec::Reserved535), 1},
    {offsetof(TGraphRec, TextSize), sizeof(TGraphRec::TextSize), 1},
    {offsetof(TGraphRec, FontName), sizeof(TGraphRec::FontName), 1},
    {offsetof(TGraphRec, Reserved691), sizeof(TGraphRec::Reserved691), 1},
    {offsetof(TGraphRec, TextStyle), sizeof(TGraphRec::TextStyle), 1},
    {offsetof(TGraphRec, Divisions), sizeof(TGraphRec::Divisions), 2},
    {offsetof(TGraphRec, XDivisions), sizeof(TGraphRec::XDivisions), 2},
    {offsetof(TGraphRec, YDivisions), sizeof(TGraphRec::YDivisions), 2},
    {offsetof(TGraphRec, Reserved836), sizeof(TGraphRec::Reserved836), 1},
    {offsetof(TGraphRec, Reserved839), sizeof(TGraphRec::Reserved839), 1},
    {offsetof(TGraphRec, OverlayName), sizeof(TGraphRec::OverlayName), 1},
};

// The list must cover all 856 bytes without a gap or an overlap.
constexpr bool FieldsCoverRecord() {
    size_t end = 0;
    for (const FieldSpan& f : GraphFields) {
        // end is where the previous field stopped, so a larger offset is a gap and a smaller one
        // an overlap. The remainder test keeps the element loops inside a field: 3 bytes of width
        // 2 would make them touch a fourth.
        if (f.offset != end || f.bytes % f.width != 0) return false;
        end += f.bytes;
    }
    return end == size_t(GraphRecSize);
}
static_assert(FieldsCoverRecord());

// A native element of w bytes to little-endian bytes, and back.
void EncodeLE(const uint8_t* native, size_t w, uint8_t* out) {
    // Any width but 2 is handled as 8, so callers must deal with width 1 themselves. memcpy is
    // used because the element may not be aligned.
    if (w == 2) {
        uint16_t x;
        std::memcpy(&x, native, 2);
        PutLE16(out, x);
    } else {
        uint64_t v;
        std::memcpy(&v, native, 8);
        PutLE64(out, v);
    }
}

void DecodeLE(const uint8_t* in, size_t w, uint8_t* native) {
    if (w == 2) {
        const uint16_t x = GetLE16(in);
        std::memcpy(native, &x, 2);
    } else {
        const uint64_t v = GetLE64(in);
        std::memcpy(native, &v, 8);
    }
}

// ResetGraphSettings copies these tables by the size of the record's field, so each must be at
// least as long as its field.
constexpr uint8_t DefaultColourIndex[15] = {9, 3, 2, 4, 5, 6, 15, 8, 1, 1, 1, 1, 1, 1, 1};
constexpr uint8_t DefaultMarker[6] = {1, 2, 3, 4, 5, 6};
constexpr uint8_t DefaultLineStyle[6] = {1, 2, 3, 1, 2, 3};
constexpr uint8_t DefaultHatch[6] = {1, 2, 3, 4, 5, 6};
constexpr uint8_t DefaultTextSize[7] = {24, 18, 16, 16, 12, 12, 8};
constexpr uint8_t DefaultBackColour = 7;

// At most 12 characters, ASCII upper case.
std::string NormalGraphName(const std::string& name) {
    // The cut makes long names meet: "Quarterly Sales" and "Quarterly Sample" both become
    // "QUARTERLY SA" and so share one entry.
    std::string s = name.substr(0, 12);
    UpperStr(s);
    return s;
}

int FindNormalGraph(const std::string& norm) {
    for (int i = 1; i <= GraphCount; ++i) {
        // Byte 0 of a record is the length of its name and the characters follow, so names are
        // compared without decoding the record. The name passed in must already be in normal form.
        const uint8_t* p = PoolPtr(GraphTable[i]);
        // A stored length above 12 (a damaged file) matches nothing.
        if (p && size_t(p[0]) == norm.size() && std::memcmp(p + 1, norm.data(), norm.size()) == 0) return i;
    }
    return 0;
}

} // namespace

// out must have room for GraphRecSize bytes. Each field lands at the same offset it has in the
// record; only the byte order within an element can change.
void GraphRecToBytes(const TGraphRec& g, uint8_t* out) {
    const auto* rec = reinterpret_cast<const uint8_t*>(&g);
    for (const FieldSpan& f : GraphFields) {
        if (f.width == 1) {
            std::memcpy(out + f.offset, rec + f.offset, f.bytes);
            continue;
        }
        for (size_t k = 0; k < f.bytes; k += f.width) EncodeLE(rec + f.offset + k, f.width, out + f.offset + k);
    }
}

void GraphRecFromBytes(const uint8_t* in, TGraphRec& g) {
    auto* rec = reinterpret_cast<uint8_t*>(&g);
    for (const FieldSpan& f : GraphFields) {
        if (f.width == 1) {
            std::memcpy(rec + f.offset, in + f.offset, f.bytes);
            continue;
        }
        for (size_t k = 0; k < f.bytes; k += f.width) DecodeLE(in + f.offset + k, f.width, rec + f.offset + k);
    }
}

void StoreGraphRec(PoolRef dst, const TGraphRec& g) {
    // With no block behind dst nothing is stored, and the caller is not told.
    if (uint8_t* p = PoolPtr(dst)) GraphRecToBytes(g, p);
}

void LoadGraphRec(PoolRef src, TGraphRec& g) {
    // With no block behind src, g keeps what it held.
    if (const uint8_t* p = PoolPtr(src)) GraphRecFromBytes(p, g);
}

void ResetGraphSettings() {
    // All bytes zero; the 13 ranges start as the empty range.
    TGraphRec g{};
    // Starting from the zeroed record, only the settings whose default is not zero are set.
    // CurGraph is replaced whole at the end, its name included.
    g.Divisions = 1;
    g.XStep = 4;
    g.YStep = 4;
    std::memset(g.Show, 3, sizeof g.Show);
    std::memset(g.LabelPlace, 1, sizeof g.LabelPlace);
    g.XFormat = 1;
    g.YFormat = 1;
    std::memcpy(g.LineStyle, DefaultLineStyle, sizeof g.LineStyle);
    std::memcpy(g.ColourIndex, DefaultColourIndex, sizeof g.ColourIndex);
    std::memset(g.BackColour, DefaultBackColour, sizeof g.BackColour);
    std::memcpy(g.Marker, DefaultMarker, sizeof g.Marker);
    std::memcpy(g.TextSize, DefaultTextSize, sizeof g.TextSize);
    std::memset(g.Thickness, 1, sizeof g.Thickness);
    std::memcpy(g.Hatch, DefaultHatch, sizeof g.Hatch);
    CurGraph = g;
    MergeGraphIndex = 0;
}

int FindGraph(const std::string& name) { return FindNormalGraph(NormalGraphName(name)); }

int SaveGraphAs(const std::string& name) {
    const std::string norm = NormalGraphName(name);
    // A known name is overwritten in its own entry, so its index stays and no room is needed, even
    // when the table is full.
    if (const int i = FindNormalGraph(norm)) {
        CurGraph.Name.set(norm);
        StoreGraphRec(GraphTable[i], CurGraph);
        return i;
    }
    if (GraphCount >= MaxNamedGraphs) {
        ShowError("Named Graphs>" + std::to_string(MaxNamedGraphs));
        return 0;
    }
    PoolRef block = 0;
    PoolGetMem(block, GraphRecSize);
    if (!block) {
        // Nothing changes: the table keeps no entry without a record.
        ShowError("Out of Memory");
        return 0;
    }
    // Counted first, so that GraphCount is the new entry's index: with 2 graphs stored, the third
    // goes to entry 3.
    GraphCount += 1;
    GraphTable[GraphCount] = block;
    CurGraph.Name.set(norm);
    StoreGraphRec(block, CurGraph);
    return GraphCount;
}

int UseGraph(const std::string& name) {
    const int i = FindGraph(name);
    // CurGraph is overwritten without being stored first. An unknown name leaves it as it was.
    if (i) LoadGraphRec(GraphTable[i], CurGraph);
    return i;
}

int NewNamedGraph() {
    // A full table gives -1 and no message, whereas SaveGraphAs below gives 0 after showing an
    // error when memory runs out.
    if (GraphCount >= MaxNamedGraphs) return -1;
    std::string name;
    // Takes the lowest free number: with GRAPH1 and GRAPH3 stored, the new one is GRAPH2. The loop
    // ends because at most GraphCount names can be taken. As the name is free, SaveGraphAs adds an
    // entry and overwrites none.
    for (int n = 1;; ++n) {
        name = "GRAPH" + std::to_string(n);
        if (!FindGraph(name)) break;
    }
    return SaveGraphAs(name);
}

int DeleteGraph(const std::string& name) {
    const int i = FindGraph(name);
    if (!i) return 0;
    PoolFreeMem(GraphTable[i], GraphRecSize);
    // Later entries move down to close the gap: deleting 2 of 4 moves 3 to 2 and 4 to 3, then
    // entry 4 is cleared. An index above i held elsewhere therefore no longer fits. CurGraph is
    // not touched, even if it came from the deleted graph.
    for (int k = i; k < GraphCount; ++k) GraphTable[k] = GraphTable[k + 1];
    GraphTable[GraphCount] = 0;
    GraphCount -= 1;
    return i;
}

} // namespace krv
