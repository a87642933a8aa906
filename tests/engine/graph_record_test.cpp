/*
 * Tests the graph settings record in its byte form, in the pool and in the table of named graphs
 * that belongs to a document. CurGraph is the working record: saving copies it into a pool chunk
 * listed in GraphTable, and using a graph copies the chunk back. Entry 0 of the table is apart
 * from the named graphs, which fill entries 1 to GraphCount without gaps. Most checks compare
 * whole records as bytes, so a change in an unexpected field shows too. The fixture opens a
 * document and attaches a host that records messages, and one derived fixture shrinks the pool to
 * force a refusal.
 */
#include "engine/files/doc_globals.h"
#include "engine/files/graph_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/store/cell_store.h"
#include "engine/host/engine_host.h"
#include "engine/host/error_box.h"
#include "engine/store/memory_pool.h"

namespace krv {
namespace {

using Bytes = std::vector<uint8_t>;

// The buffer starts as A5 bytes, so a byte that GraphRecToBytes fails to write stands out instead
// of passing for a zero.
Bytes ToBytes(const TGraphRec& g) {
    Bytes b(GraphRecSize, 0xA5);
    GraphRecToBytes(g, b.data());
    return b;
}

// Returns a copy, which a test can hold as the "before" state while the pool changes. A nil chunk
// gives an empty vector, which can't equal a full record.
Bytes ChunkOf(PoolRef p) {
    const uint8_t* q = PoolPtr(p);
    return q ? Bytes(q, q + GraphRecSize) : Bytes{};
}

// The record starts zeroed because loading from a nil chunk leaves its target alone; such an entry
// then shows an empty name.
TGraphRec Named(int i) {
    TGraphRec g{};
    LoadGraphRec(GraphTable[i], g);
    return g;
}

std::vector<std::string> TableNames() {
    std::vector<std::string> names;
    for (int i = 1; i <= GraphCount; ++i) names.push_back(Named(i).Name.str());
    return names;
}

// Keeps messages and beeps in order, so that a test can prove a message came once, or not at all.
struct RecordingHost : EngineHost {
    std::vector<std::string> boxes;
    std::vector<int> beeps;
    void ErrorBox(const std::string& text) override { boxes.push_back(text); }
    void Beep(int kind) override { beeps.push_back(kind); }
};

class GraphRecordTest : public ::testing::Test {
protected:
    // Zero is what the ordinary tests hand to InitPool; a derived fixture passes a small size
    // instead. The value is stored because the pool is opened later, in SetUp.
    explicit GraphRecordTest(uint64_t poolMemory = 0) : poolMemory_(poolMemory) {}
    // The host is attached last, so it records nothing from opening the document.
    void SetUp() override {
        InitPool(poolMemory_);
        doc = NewDoc("GRAPHS.WKS");
        SetEngineHost(&host);
    }
    // The host is a member of the fixture and dies with it, so the engine must let go of it here.
    // Only doc is released; a test that opens another document has to release that one itself.
    void TearDown() override {
        SetEngineHost(nullptr);
        ReleaseSheetDoc(SheetDocs[doc].poolKey);
    }
    // The new document is current on return. EXPECT is used because the fatal ASSERT macros work
    // only in functions that return void.
    static int NewDoc(const std::string& name) {
        int d = 0;
        EXPECT_TRUE(OpenSheetDoc(name, d));
        MakeDocCurrent(d);
        InitWorksheetDefaults();
        return d;
    }
    uint32_t DocBytes() const { return PoolKeyBytes(SheetDocs[doc].poolKey); }

    RecordingHost host;
    int doc = 0;

private:
    uint64_t poolMemory_;
};

// The reset record, byte by byte, as the layout table gives it.
Bytes ResetRecordBytes() {
    // Whatever is not written below must be zero in a reset record.
    Bytes b(GraphRecSize, 0);
    // Thirteen ranges of eight bytes follow the 13 bytes of the name. The last starts at 13 + 8 *
    // 12 = 109 and ends just before GraphType at 117. FF FF is -1 as a 16-bit number.
    for (int r = 0; r < 13; ++r) b[13 + 8 * r] = b[14 + 8 * r] = 0xFF; // col1 = -1
    auto put = [&](int off, std::initializer_list<uint8_t> v) {
        for (uint8_t x : v) b[off++] = x;
    };
    // Six Show bytes, 120 to 125, with the six LabelPlace bytes right behind them.
    put(120, {3, 3, 3, 3, 3, 3});
    put(126, {1, 1, 1, 1, 1, 1});
    put(446, {1, 1, 4, 4});
    // Fifteen ColourIndex bytes, 483 to 497; the thirteen of BackColour run on from 498 to 510.
    put(483, {9, 3, 2, 4, 5, 6, 15, 8, 1, 1, 1, 1, 1, 1, 1});
    put(498, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
    // Marker, LineStyle, Thickness and Hatch follow one another in blocks of six, from 511 to 534.
    put(511, {1, 2, 3, 4, 5, 6});
    put(517, {1, 2, 3, 1, 2, 3});
    put(523, {1, 1, 1, 1, 1, 1});
    put(529, {1, 2, 3, 4, 5, 6});
    put(537, {24, 18, 16, 16, 12, 12, 8});
    // Divisions takes two bytes, low byte first, so this is the number 1.
    put(830, {1, 0});
    return b;
}

TEST_F(GraphRecordTest, ResetRecordMatchesTheLayoutTable) {
    // These values differ from the reset state on purpose, the reserved byte included, so a reset
    // that skips one of them fails.
    CurGraph.GraphType = 9;
    CurGraph.Reserved691[5] = 0x77;
    CurGraph.Name.set("OLD");
    MergeGraphIndex = 3;
    ResetGraphSettings();
    EXPECT_EQ(ToBytes(CurGraph), ResetRecordBytes());
    EXPECT_EQ(MergeGraphIndex, 0);
    // A new worksheet starts with no named graphs and a reset copy in entry 0.
    EXPECT_EQ(GraphCount, 0);
    EXPECT_EQ(ChunkOf(GraphTable[0]), ResetRecordBytes());
}

TEST_F(GraphRecordTest, FieldsLandAtTheirOffsetsLittleEndian) {
    TGraphRec g{};
    g.Name.set("ABC");
    // The two bytes of a number differ here, so swapped bytes would show: 0x0102 must be stored as
    // 02 01.
    g.XRange = {0x0102, 0x0304, -2, 0x7FFF};
    g.SeriesRange[5] = {5, 6, 7, 8};
    g.LabelRange[5] = {9, 10, 11, 12};
    g.GraphType = 17;
    g.Options = 0x5B;
    g.AxisFlags = 0xC0;
    g.Show[5] = 2;
    g.LabelPlace[5] = 5;
    g.XManual = 1;
    g.XLow = 1.5;
    g.XHigh = -2.0;
    g.YManual = 1;
    g.YLow = 3.0;
    g.YHigh = -0.5;
    // Only the letters are copied. The zero that ends the text comes from the zeroed record, and
    // the expected bytes include it.
    std::memcpy(g.Titles[3], "Y axis", 6);
    std::memcpy(g.Legends[5], "Sixth", 5);
    g.XFormat = 0x71;
    g.YFormat = 0x12;
    g.XStep = 9;
    g.YStep = 7;
    g.ColourIndex[14] = 14;
    g.BackColour[12] = 12;
    g.Marker[5] = 16;
    g.LineStyle[5] = 6;
    g.Thickness[5] = 5;
    g.Hatch[5] = 8;
    g.TextSize[6] = 30;
    g.FontName[0].set("Arial");
    g.FontName[6].set("Courier New");
    g.TextStyle[12] = 0x0F;
    g.Divisions = 0x0302;
    g.XDivisions = 0x1234;
    g.YDivisions = 0xABCD;
    g.OverlayName.set("OVER");
    const Bytes b = ToBytes(g);

    // Array rows use the last element, which also proves the size of the elements before it. Some
    // rows span neighbours: 149 holds YManual and then the eight bytes of YLow. The font names
    // start at 544 and the seventh at 670, so one takes (670 - 544) / 6 = 21 bytes.
    struct Case {
        int offset;
        Bytes bytes;
    } cases[] = {
        {0, {3, 'A', 'B', 'C', 0}},
        {13, {0x02, 0x01, 0x04, 0x03, 0xFE, 0xFF, 0xFF, 0x7F}},
        {61, {5, 0, 6, 0, 7, 0, 8, 0}},
        {109, {9, 0, 10, 0, 11, 0, 12, 0}},
        {117, {17, 0x5B, 0xC0}},
        {125, {2}},
        {131, {5, 1}},
        {133, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {141, {0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {149, {1, 0, 0, 0, 0, 0, 0, 0x08, 0x40}},
        {158, {0, 0, 0, 0, 0, 0, 0xE0, 0xBF}},
        {286, {'Y', ' ', 'a', 'x', 'i', 's', 0}},
        {426, {'S', 'i', 'x', 't', 'h', 0}},
        {446, {0x71, 0x12, 9, 7}},
        {497, {14}},
        {510, {12}},
        {516, {16}},
        {522, {6}},
        {528, {5}},
        {534, {8}},
        {543, {30, 5, 'A', 'r', 'i', 'a', 'l', 0}},
        {670, {11, 'C', 'o', 'u', 'r', 'i', 'e', 'r', ' ', 'N', 'e', 'w', 0}},
        {829, {0x0F, 0x02, 0x03, 0x34, 0x12, 0xCD, 0xAB}},
        {843, {4, 'O', 'V', 'E', 'R', 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(Bytes(b.begin() + c.offset, b.begin() + c.offset + c.bytes.size()), c.bytes);
    }

    TGraphRec back{};
    GraphRecFromBytes(b.data(), back);
    // Packed members are copied out before comparing: no references to them.
    const TRangeRec xr = back.XRange;
    const double xlow = back.XLow, yhigh = back.YHigh;
    const uint16_t ydiv = back.YDivisions;
    EXPECT_EQ(xr, (TRangeRec{0x0102, 0x0304, -2, 0x7FFF}));
    EXPECT_EQ(xlow, 1.5);
    EXPECT_EQ(yhigh, -0.5);
    EXPECT_EQ(ydiv, 0xABCD);
    EXPECT_EQ(back.FontName[6].str(), "Courier New");
    EXPECT_EQ(back.OverlayName.str(), "OVER");
}

TEST_F(GraphRecordTest, EveryByteSurvivesARoundTrip) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(856);
    for (int round = 0; round < 4; ++round) {
        Bytes in(GraphRecSize);
        // Random bytes also make name lengths and number patterns that no normal record has. The
        // conversions must carry them through unchanged, not correct them.
        for (auto& x : in) x = uint8_t(rng());
        TGraphRec g{};
        GraphRecFromBytes(in.data(), g);
        EXPECT_EQ(ToBytes(g), in);
    }
}

TEST_F(GraphRecordTest, PoolChunkCopiesAndNilChunksAreIgnored) {
    TGraphRec g = CurGraph;
    g.GraphType = 7;
    g.Name.set("CHUNK");
    StoreGraphRec(GraphTable[0], g);
    EXPECT_EQ(ChunkOf(GraphTable[0]), ToBytes(g));
    TGraphRec back{};
    LoadGraphRec(GraphTable[0], back);
    EXPECT_EQ(ToBytes(back), ToBytes(g));

    // Reference 0 means no chunk: the store has nowhere to write, and the load must leave its
    // target as it was.
    StoreGraphRec(0, g);
    TGraphRec untouched = g;
    LoadGraphRec(0, untouched);
    EXPECT_EQ(ToBytes(untouched), ToBytes(g));
}

TEST_F(GraphRecordTest, NamesAreCutToTwelveAndUpperCasedInAscii) {
    ASSERT_EQ(SaveGraphAs("quarterly sales"), 1);
    EXPECT_EQ(CurGraph.Name.str(), "QUARTERLY SA");
    ASSERT_EQ(SaveGraphAs("caf\xE9"), 2);
    EXPECT_EQ(CurGraph.Name.str(), "CAF\xE9");
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"QUARTERLY SA", "CAF\xE9"}));

    // The name asked for is cut and upper-cased like a stored one, so "Quarterly Sales 2024" finds
    // entry 1, while the eleven characters of "QUARTERLY S" do not. E9 and C9 stay different
    // because only ASCII letters change case. Index 0 means not found.
    struct Case {
        std::string name;
        int index;
    } cases[] = {
        {"QUARTERLY SA", 1},  {"quarterly sa", 1}, {"Quarterly Sales 2024", 1},
        {"QUARTERLY SAL", 1}, {"QUARTERLY S", 0},  {"QUARTERLY", 0},
        {"", 0},              {"caf\xE9", 2},      {"CAF\xC9", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FindGraph(c.name), c.index) << c.name;
}

TEST_F(GraphRecordTest, DamagedStoredLengthMatchesNothing) {
    ASSERT_EQ(SaveGraphAs("ABCDEFGHIJKL"), 1);
    // The first byte of the chunk is the length of the name. 200 is more than the twelve
    // characters a name can have, so the entry must not match although its letters are intact.
    PoolPtr(GraphTable[1])[0] = 200;
    EXPECT_EQ(FindGraph("ABCDEFGHIJKL"), 0);
}

TEST_F(GraphRecordTest, SavingOverAnotherNameLeavesTheSourceAlone) {
    CurGraph.GraphType = 1;
    ASSERT_EQ(SaveGraphAs("A"), 1);
    CurGraph.GraphType = 2;
    ASSERT_EQ(SaveGraphAs("B"), 2);
    const Bytes a = ChunkOf(GraphTable[1]);

    ASSERT_EQ(UseGraph("a"), 1);
    EXPECT_EQ(CurGraph.Name.str(), "A");
    // These edits touch only the working copy. Saving them as "b" must replace entry 2 and leave
    // entry 1, from which they were loaded, byte for byte as it was.
    CurGraph.GraphType = 4;
    std::memcpy(CurGraph.Titles[0], "Changed", 7);
    EXPECT_EQ(SaveGraphAs("b"), 2);

    EXPECT_EQ(GraphCount, 2);
    EXPECT_EQ(ChunkOf(GraphTable[1]), a);
    EXPECT_EQ(CurGraph.Name.str(), "B");
    EXPECT_EQ(ChunkOf(GraphTable[2]), ToBytes(CurGraph));
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(GraphRecordTest, NamedGraphsAreCopiesNotShared) {
    CurGraph.GraphType = 1;
    ASSERT_EQ(SaveGraphAs("KEEP"), 1);
    CurGraph.GraphType = 4;
    CurGraph.XRange = {0, 0, 0, 9};
    const TGraphRec kept = Named(1);
    const TRangeRec keptX = kept.XRange;
    EXPECT_EQ(kept.GraphType, 1);
    EXPECT_EQ(keptX, TRangeRec{});

    const Bytes before = ToBytes(CurGraph);
    // Failed lookups return 0 and change neither the working record nor the table.
    EXPECT_EQ(UseGraph("MISSING"), 0);
    EXPECT_EQ(ToBytes(CurGraph), before);
    EXPECT_EQ(DeleteGraph("MISSING"), 0);
    EXPECT_EQ(GraphCount, 1);

    // Using a graph throws away unsaved edits: the type goes from 4 back to the stored 1.
    EXPECT_EQ(UseGraph("keep"), 1);
    EXPECT_EQ(CurGraph.GraphType, 1);
    const TRangeRec usedX = CurGraph.XRange;
    EXPECT_EQ(usedX, TRangeRec{});
}

TEST_F(GraphRecordTest, NewNamedGraphTakesTheFirstFreeNumber) {
    struct Case {
        std::vector<std::string> existing;
        std::string made;
    } cases[] = {
        {{}, "GRAPH1"},
        {{"GRAPH1", "GRAPH3"}, "GRAPH2"},
        {{"GRAPH2"}, "GRAPH1"},
        {{"graph1", "GRAPH2", "OTHER"}, "GRAPH3"},
    };
    // The graphs of the previous case are deleted first. Deleting entry 1 until the count is 0
    // works because the later entries move down.
    for (const Case& c : cases) {
        while (GraphCount) DeleteGraph(Named(1).Name.str());
        for (const auto& n : c.existing) ASSERT_GT(SaveGraphAs(n), 0);
        const int i = NewNamedGraph();
        // The number fills a gap, but the entry goes to the end: beside GRAPH1 and GRAPH3, the new
        // GRAPH2 is entry 3.
        EXPECT_EQ(i, int(c.existing.size()) + 1);
        EXPECT_EQ(Named(i).Name.str(), c.made);
        EXPECT_EQ(CurGraph.Name.str(), c.made);
    }
}

TEST_F(GraphRecordTest, DeletingKeepsTheOthersInOrderAndFreesTheChunk) {
    for (int i = 1; i <= 3; ++i) {
        // The type repeats the number in the name, which later shows that whole records moved
        // down, not just names.
        CurGraph.GraphType = uint8_t(i);
        ASSERT_EQ(SaveGraphAs("G" + std::to_string(i)), i);
    }
    const uint32_t bytes = DocBytes();
    EXPECT_EQ(DeleteGraph("g1"), 1);
    EXPECT_EQ(GraphCount, 2);
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"G2", "G3"}));
    EXPECT_EQ(Named(1).GraphType, 2);
    EXPECT_EQ(Named(2).GraphType, 3);
    // The entry freed at the end is cleared, so that it doesn't keep a second reference to the
    // chunk now in entry 2.
    EXPECT_EQ(GraphTable[3], 0u);
    // The pool counts whole chunks, so the drop is ChunkBytes of the record size, not the bare
    // size.
    EXPECT_EQ(DocBytes(), bytes - ChunkBytes(GraphRecSize));
    EXPECT_EQ(FindGraph("G3"), 2);

    EXPECT_EQ(DeleteGraph("G1"), 0);
    EXPECT_EQ(GraphCount, 2);
    EXPECT_EQ(DeleteGraph("G3"), 2);
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"G2"}));
}

TEST_F(GraphRecordTest, FiftyFirstGraphIsRefusedWithAMessage) {
    for (int i = 1; i <= MaxNamedGraphs; ++i) ASSERT_EQ(SaveGraphAs("G" + std::to_string(i)), i);
    const uint32_t bytes = DocBytes();
    // Set beforehand so that the check below can see the refusal clear it.
    MacroRunning = 1;

    EXPECT_EQ(SaveGraphAs("EXTRA"), 0);
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Named Graphs>50"});
    EXPECT_EQ(host.beeps, std::vector<int>{0});
    EXPECT_EQ(MacroRunning, 0);
    EXPECT_EQ(GraphCount, MaxNamedGraphs);
    EXPECT_EQ(CurGraph.Name.str(), "G50");
    EXPECT_EQ(FindGraph("EXTRA"), 0);
    EXPECT_EQ(DocBytes(), bytes);

    // Quick Graph's variant is silent; replacing an existing graph still works.
    EXPECT_EQ(NewNamedGraph(), -1);
    // Replacing needs no new entry, so it works in a full table. The single box counted next is
    // still the one from "EXTRA".
    EXPECT_EQ(SaveGraphAs("g7"), 7);
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(GraphCount, MaxNamedGraphs);
}

class GraphPoolRefusalTest : public GraphRecordTest {
protected:
    // Two blocks are too few for fifty graphs, so memory runs out before the limit on named graphs
    // is reached.
    GraphPoolRefusalTest() : GraphRecordTest(2 * PoolBlockSize) {}
};

TEST_F(GraphPoolRefusalTest, RefusedBlockChangesNothing) {
    int refused = 0;
    for (int i = 1; i <= MaxNamedGraphs && !refused; ++i)
        if (SaveGraphAs("P" + std::to_string(i)) == 0) refused = i;
    // At least one save must have worked, or there would be no P1 to delete further down. It also
    // fails if nothing was refused.
    ASSERT_GT(refused, 1);

    EXPECT_EQ(GraphCount, refused - 1);
    EXPECT_EQ(GraphTable[refused], 0u);
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Error:Out of Memory"});
    EXPECT_EQ(CurGraph.Name.str(), "P" + std::to_string(refused - 1));
    EXPECT_EQ(FindGraph("P" + std::to_string(refused)), 0);

    // Room made by a delete is used by the next save.
    PoolOutOfMemory = 0;
    ASSERT_EQ(DeleteGraph("P1"), 1);
    // The delete moved the others down by one. Had the fifth save been refused, four graphs would
    // become three, and the new one would be entry 4.
    EXPECT_EQ(SaveGraphAs("P" + std::to_string(refused)), refused - 1);
    EXPECT_EQ(TableNames().back(), "P" + std::to_string(refused));
}

TEST_F(GraphRecordTest, EachDocumentKeepsItsOwnGraphs) {
    CurGraph.GraphType = 3;
    ASSERT_EQ(SaveGraphAs("ONLY A"), 1);
    // An edit that is never saved under a name; the working record has to come back with it after
    // the switch to another document.
    std::memcpy(CurGraph.Titles[0], "Unsaved in A", 12);
    const Bytes curA = ToBytes(CurGraph);
    const Bytes namedA = ChunkOf(GraphTable[1]);

    const int docB = NewDoc("OTHER.WKS");
    EXPECT_EQ(GraphCount, 0);
    EXPECT_EQ(FindGraph("ONLY A"), 0);
    EXPECT_EQ(ToBytes(CurGraph), ResetRecordBytes());
    const uint32_t bytesB = PoolKeyBytes(SheetDocs[docB].poolKey);
    CurGraph.GraphType = 12;
    ASSERT_EQ(SaveGraphAs("ONLY B"), 1);
    EXPECT_EQ(PoolKeyBytes(SheetDocs[docB].poolKey), bytesB + ChunkBytes(GraphRecSize));
    // Changed after the save, so that B's working record (13) and its named graph (12) can be told
    // apart when B becomes current again.
    CurGraph.GraphType = 13;
    const Bytes curB = ToBytes(CurGraph);

    MakeDocCurrent(doc);
    EXPECT_EQ(ToBytes(CurGraph), curA);
    EXPECT_EQ(TableNames(), std::vector<std::string>{"ONLY A"});
    EXPECT_EQ(ChunkOf(GraphTable[1]), namedA);

    MakeDocCurrent(docB);
    EXPECT_EQ(ToBytes(CurGraph), curB);
    EXPECT_EQ(TableNames(), std::vector<std::string>{"ONLY B"});
    EXPECT_EQ(Named(1).GraphType, 12);

    // Closing B leaves A's graphs intact.
    ReleaseSheetDoc(SheetDocs[docB].poolKey);
    // B was the current document when it was released, so A must be made current before its graphs
    // are used.
    MakeDocCurrent(doc);
    EXPECT_EQ(UseGraph("only a"), 1);
    EXPECT_EQ(CurGraph.GraphType, 3);
}

} // namespace
} // namespace krv
