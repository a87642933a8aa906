// The real program on a virtual X display: a sum over A1..A2 in C5, rows 1
// and 2 deleted through Sheet > Delete > Row, then new numbers typed into
// Z1..Z3 and the sheet saved. The sum's range lost both its cells: the file
// holds it as a deleted range, and no new cell is named in their place.
#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

class DeletedReferencesE2E : public SheetSession {};

TEST_F(DeletedReferencesE2E, ASumOverDeletedRowsIsSavedAsDeletedAfterNewCellsAreTyped) {
    StartProgram(QStringLiteral("krvrefs"));
    if (IsSkipped() || HasFatalFailure())
        return;
    for (const char* v : {"1", "2"}) {
        Type(v);
        Press(XK_Down);
    }
    Press(XK_Down);
    Press(XK_Down);
    Press(XK_Right);
    Press(XK_Right);
    Type("@SUM(A1..A2)");
    Press(XK_Return);
    Menu("sdr");
    Answer("a1..a2");
    // Z1..Z3 = 1, 2, 3: the cells take the memory the deleted rows gave back.
    Press(XK_Home);
    for (int i = 0; i < 25; ++i)
        Press(XK_Right);
    for (const char* v : {"1", "2", "3"}) {
        Type(v);
        Press(XK_Down);
    }
    const QByteArray bytes = SaveAs("refs");
    ASSERT_FALSE(bytes.isEmpty()) << "nothing saved";
    int formulas = 0;
    for (const auto& [op, body] : Records(bytes)) {
        if (op != 0x10)
            continue;
        ++formulas;
        // The sum moved up to C3. Its code after the 8-byte value and the
        // code size: the range token, both corners $FFFF $FFFF (deleted).
        EXPECT_EQ(CellOf(body), (std::pair<int, int>{2, 2}));
        ASSERT_GE(body.size(), 24);
        EXPECT_EQ(uint8_t(body[15]), 0x02);
        for (int i = 16; i < 24; ++i)
            EXPECT_EQ(uint8_t(body[i]), 0xFF) << "byte " << i;
    }
    EXPECT_EQ(formulas, 1);
    // The numbers of Z stand where they were typed.
    const auto cells = Numbers(bytes);
    for (int r = 0; r < 3; ++r) {
        const auto it = cells.find({25, r});
        ASSERT_NE(it, cells.end()) << "Z" << r + 1;
        EXPECT_EQ(it->second, r + 1);
    }
}

} // namespace
