// The step pass's position marks: covering, marking past the covered
// positions, the ascending walk across words while marks change.
#include "script/PositionMarks.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz::script {
namespace {

std::vector<size_t> walk(const PositionMarks& marks) {
    std::vector<size_t> out;
    for (size_t i = marks.next(0); i < marks.covered(); i = marks.next(i + 1)) out.push_back(i);
    return out;
}

TEST(PositionMarks, WalksTheMarkedPositionsInOrderAcrossWords) {
    PositionMarks marks;
    EXPECT_EQ(marks.next(0), 0u) << "nothing covered: the walk ends at once";
    for (size_t i = 0; i < 200; ++i) marks.append(i == 0 || i == 63 || i == 64 || i == 191 || i == 199);
    EXPECT_EQ(marks.covered(), 200u);
    EXPECT_EQ(walk(marks), (std::vector<size_t>{0, 63, 64, 191, 199}));
    EXPECT_EQ(marks.next(65), 191u) << "a word with no mark is stepped over";
    EXPECT_EQ(marks.next(200), 200u);

    marks.mark(200); // not covered: not held
    marks.append(false);
    EXPECT_FALSE(marks.marked(200));
    marks.unmark(63);
    marks.mark(130);
    EXPECT_EQ(walk(marks), (std::vector<size_t>{0, 64, 130, 191, 199}));
    marks.clear();
    EXPECT_EQ(marks.covered(), 0u);
    marks.append(false);
    EXPECT_EQ(walk(marks), std::vector<size_t>{}) << "cleared words leave no stale marks";
}

TEST(PositionMarks, AWalkMeetsMarksMadeAheadOfItOnly) {
    PositionMarks marks;
    for (size_t i = 0; i < 130; ++i) marks.append(i == 5);
    std::vector<size_t> seen;
    for (size_t i = marks.next(0); i < marks.covered(); i = marks.next(i + 1)) {
        seen.push_back(i);
        marks.unmark(i);
        if (i == 5) {
            marks.mark(2);   // behind the walk: left for the next one
            marks.mark(6);   // ahead in the same word
            marks.mark(129); // ahead in a later word
        }
    }
    EXPECT_EQ(seen, (std::vector<size_t>{5, 6, 129}));
    EXPECT_EQ(walk(marks), std::vector<size_t>{2});
}

} // namespace
} // namespace qz::script
