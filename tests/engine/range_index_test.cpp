#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/store/range_index.h"

namespace krv {
namespace {

// The index against a plain list of every range, over random registrations,
// removals, searches with retirements, and moves: short and long ranges,
// narrow and wide, added in row order (as a file reads them) and scattered
// (as a user enters them), in numbers that build the column sets again and
// again.
class RangeModel {
public:
    using Key = std::pair<PoolRef, uint8_t>; // formula, token place
    std::map<Key, TRangeBox> ranges;
    std::map<PoolRef, int> order; // the registration sequence
    int nextOrder = 0;

    std::set<Key> Holding(int row, int col) const {
        std::set<Key> keys;
        for (const auto& [key, b] : ranges)
            if (b.row1 <= row && row <= b.row2 && b.col1 <= col && col <= b.col2) keys.insert(key);
        return keys;
    }
};

class RangeIndexTest : public ::testing::Test {
protected:
    TRangeIndex index;
    RangeModel model;
    std::mt19937 random{4821};

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

    TRangeBox RandomBox(int nearRow) {
        TRangeBox b;
        const int kind = Pick(0, 9);
        const int rows = kind < 6 ? Pick(0, 3) : kind < 9 ? Pick(0, 300) : Pick(0, 8191);
        const int cols = kind < 7 ? Pick(0, 2) : Pick(0, 255);
        b.row1 = int16_t(std::clamp(nearRow + Pick(-3, 0), 0, 8191 - rows));
        b.row2 = int16_t(b.row1 + rows);
        b.col1 = uint8_t(Pick(0, 255 - cols));
        b.col2 = uint8_t(b.col1 + cols);
        return b;
    }

    void Register(PoolRef f, int nearRow) {
        index.Register(f);
        Forget(f);
        model.order[f] = model.nextOrder++;
        const int n = Pick(0, 3);
        for (int i = 0; i < n; ++i) {
            const uint8_t at = uint8_t(2 + 9 * i);
            const TRangeBox b = RandomBox(nearRow);
            index.AddRange(f, at, b);
            model.ranges[{f, at}] = b;
        }
    }

    void Unregister(PoolRef f) {
        index.Unregister(f);
        model.order.erase(f);
        Forget(f);
    }

    void Forget(PoolRef f) {
        model.ranges.erase(model.ranges.lower_bound({f, 0}), model.ranges.lower_bound({f + 1, 0}));
    }

    std::set<RangeModel::Key> Found(int row, int col, const std::set<PoolRef>& finished = {}) {
        std::set<RangeModel::Key> keys;
        index.ForEachHolding(row, col, [&](const TRangeIndex::TEntry& e) {
            EXPECT_TRUE(keys.insert({e.formula, e.tokenPos}).second) << "an entry found twice";
            EXPECT_EQ(e.order, index.OrderOf(e.formula));
            return !finished.count(e.formula);
        });
        return keys;
    }

    // A walk row by row over a band of cells: the formulas it finishes on
    // the way may be left out of its later searches, no other.
    void CheckWalk(int row1, int row2, int col1, int col2) {
        std::set<PoolRef> finished;
        for (int r = row1; r <= row2; ++r)
            for (int c = col1; c <= col2; ++c) {
                const auto found = Found(r, c, finished), holding = model.Holding(r, c);
                for (const auto& key : found) ASSERT_TRUE(holding.count(key)) << "row " << r << " column " << c;
                for (const auto& key : holding)
                    ASSERT_TRUE(finished.count(key.first) || found.count(key)) << "row " << r << " column " << c;
                if (Pick(0, 3) == 0 && !found.empty()) finished.insert(found.begin()->first);
            }
        index.RestoreRetired();
    }

    void CheckOrders() {
        std::vector<std::pair<int, PoolRef>> byModel;
        for (const auto& [f, o] : model.order) byModel.push_back({o, f});
        std::sort(byModel.begin(), byModel.end());
        for (size_t i = 1; i < byModel.size(); ++i)
            ASSERT_LT(index.OrderOf(byModel[i - 1].second), index.OrderOf(byModel[i].second));
        for (const auto& [o, f] : byModel) ASSERT_NE(index.OrderOf(f), 0u);
    }

    // A file's formulas, then rounds of changes, each checked against the
    // model; afterFile runs between the two.
    void RegisterAndChange(const std::function<void()>& afterFile = [] {});
};

void RangeIndexTest::RegisterAndChange(const std::function<void()>& afterFile) {
    std::vector<PoolRef> formulas;
    for (uint32_t block = 1; block <= 40; ++block)
        for (uint32_t offset = 7896; offset >= 36 && formulas.size() < block * 200; offset -= 36)
            formulas.push_back(block * 8192 + offset);
    // A file's formulas, row by row.
    for (size_t i = 0; i < 3000; ++i) Register(formulas[i], int(i * 8191 / 3000));
    CheckOrders();
    afterFile();
    for (int round = 0; round < 12; ++round) {
        // Entries one by one, scattered over the sheet, with removals between.
        for (int step = 0; step < 400; ++step) {
            const PoolRef f = formulas[size_t(Pick(0, int(formulas.size()) - 1))];
            const int what = Pick(0, 9);
            if (what < 6) {
                Register(f, Pick(0, 8191));
            } else if (what < 8) {
                Unregister(f);
            } else {
                const uint8_t at = uint8_t(2 + 9 * Pick(0, 2));
                index.RemoveRange(f, at);
                model.ranges.erase({f, at});
            }
            if (step % 50 == 0) {
                const int r = Pick(0, 8191), c = Pick(0, 255);
                ASSERT_EQ(Found(r, c), model.Holding(r, c)) << "row " << r << " column " << c;
            }
        }
        const int row = Pick(0, 8150), col = Pick(0, 250);
        CheckWalk(row, row + 40, col, col + 5);
        CheckOrders();
        if (round % 4 == 3) {
            // Cells moved: every range shifts down a row; those that would
            // leave the sheet go.
            index.Rekey([&](const TRangeIndex::TEntry& e, TRangeBox& b) {
                b = e.box;
                if (b.row2 == 8191) return false;
                ++b.row1;
                ++b.row2;
                return true;
            });
            for (auto it = model.ranges.begin(); it != model.ranges.end();) {
                if (it->second.row2 == 8191) {
                    it = model.ranges.erase(it);
                    continue;
                }
                ++it->second.row1;
                ++it->second.row2;
                ++it;
            }
        }
        CheckWalk(8160, 8191, 0, 3);
    }
}

TEST_F(RangeIndexTest, FindsWhatAListOfEveryRangeHoldsThroughEveryChange) { RegisterAndChange(); }

// Room taken for a file's formulas before they register, and more taken
// once they are in, changes no answer.
TEST_F(RangeIndexTest, RoomTakenBeforeAndAmongTheFormulasChangesNothing) {
    index.Reserve(3000);
    RegisterAndChange([&] {
        index.Reserve(20000);
        CheckOrders();
        CheckWalk(4000, 4040, 0, 8);
    });
}

} // namespace
} // namespace krv
