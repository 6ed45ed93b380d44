#include "base/Given.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace qz {
namespace {

struct Probe {
    Given<int> count;
    Given<std::function<int(int)>> hook;
    Given<const int*> where;
    Given<std::span<const int>> list;
    int optional = 7;
};

// A record whose Given members are all named is built; leaving one out
// does not compile, whichever kind of member it is.
using Span = std::span<const int>;
template <class P> concept AllNamed = requires { P{.count = 1, .hook = nullptr, .where = nullptr, .list = Span{}}; };
template <class P> concept NoCount = requires { P{.hook = nullptr, .where = nullptr, .list = Span{}}; };
template <class P> concept NoHook = requires { P{.count = 1, .where = nullptr, .list = Span{}}; };
template <class P> concept NoPointer = requires { P{.count = 1, .hook = nullptr, .list = Span{}}; };
template <class P> concept NoList = requires { P{.count = 1, .hook = nullptr, .where = nullptr}; };
static_assert(AllNamed<Probe>);
static_assert(!NoCount<Probe> && !NoHook<Probe> && !NoPointer<Probe> && !NoList<Probe>);
static_assert(!std::is_default_constructible_v<Given<int>>);
static_assert(!std::is_default_constructible_v<Given<int*>>);
static_assert(!std::is_default_constructible_v<Given<std::function<void()>>>);

TEST(Given, ReadsAsTheValueItHolds) {
    const std::vector<int> values{4, 5, 6};
    const int first = 1;
    Probe p{.count = 3, .hook = [](int x) { return x * 2; }, .where = &first, .list = values};
    EXPECT_EQ(p.count + 1, 4);
    EXPECT_EQ(p.hook(21), 42);
    EXPECT_EQ(*p.where, 1);
    EXPECT_EQ(p.list.size(), 3u);
    EXPECT_EQ(p.list[2], 6);
    EXPECT_EQ(p.optional, 7);

    // Assigned afresh, and given as none.
    p.count = 9;
    p.hook = nullptr;
    p.where = nullptr;
    EXPECT_EQ(int(p.count), 9);
    EXPECT_FALSE(p.hook);
    EXPECT_EQ(static_cast<const int*>(p.where), nullptr);
}

} // namespace
} // namespace qz
