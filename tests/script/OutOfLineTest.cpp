// OutOfLine: the optional a large, rarely present part of an object is kept
// in, beside std::optional doing the same.
#include "script/OutOfLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qz::script {
namespace {

struct Part {
    std::string name;
    std::vector<int> values;
    friend bool operator==(const Part&, const Part&) = default;
};

TEST(OutOfLine, BehavesLikeStdOptional) {
    OutOfLine<Part> box;
    std::optional<Part> reference;
    EXPECT_FALSE(box.has_value());
    EXPECT_TRUE(box == std::nullopt);
    EXPECT_THROW((void)box.value(), std::bad_optional_access);
    EXPECT_EQ(box.value_or(Part{"fallback", {}}).name, "fallback");

    const auto same = [&](const char* step) {
        ASSERT_EQ(box.has_value(), reference.has_value()) << step;
        if (reference) EXPECT_EQ(*box, *reference) << step;
        EXPECT_EQ(std::optional<Part>(box), reference) << step;
    };
    box = Part{"a", {1}};
    reference = Part{"a", {1}};
    same("assigned");
    box->values.push_back(2);
    reference->values.push_back(2);
    same("changed through ->");
    box.emplace(Part{"b", {3, 4}});
    reference.emplace(Part{"b", {3, 4}});
    same("emplaced");
    box = std::optional<Part>();
    reference = std::nullopt;
    same("assigned an empty optional");
    box = std::optional<Part>(Part{"c", {}});
    reference = Part{"c", {}};
    same("assigned a full optional");
    box = std::nullopt;
    reference.reset();
    same("cleared");
}

TEST(OutOfLine, CopiesOwnTheirValueAndMovesHandTheValueOver) {
    OutOfLine<Part> original(Part{"x", {1, 2}});
    OutOfLine<Part> copy = original;
    copy->values.push_back(3);
    EXPECT_EQ(original->values, (std::vector<int>{1, 2})) << "a copy is deep";
    EXPECT_FALSE(copy == original);
    copy = original;
    EXPECT_TRUE(copy == original);

    const Part* at = &*original;
    OutOfLine<Part> moved = std::move(original);
    EXPECT_EQ(&*moved, at) << "a move keeps the value where it is";
    OutOfLine<Part> assigned;
    assigned = std::move(moved);
    EXPECT_EQ(&*assigned, at);
    assigned = Part{"y", {}};
    EXPECT_EQ(&*assigned, at) << "assigning a value assigns into the one there, as std::optional does";
    EXPECT_EQ(assigned->name, "y");
    // Assigned itself, it keeps its value.
    const OutOfLine<Part>& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned->name, "y");
}

} // namespace
} // namespace qz::script
