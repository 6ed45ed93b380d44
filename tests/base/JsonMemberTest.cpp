#include "base/JsonMember.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace qz {
namespace {

using nlohmann::json;

TEST(JsonMember, FindsMembersInPlaceAndNothingElse) {
    const json object = {{"count", 3}, {"gone", nullptr}, {"list", {1, 2}}};
    const json* count = findMember(object, "count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count, &object.at("count")); // the member itself, not a copy
    EXPECT_EQ(*count, 3);

    // A present null is a member; only a missing key gives no member.
    const json* gone = findMember(object, "gone");
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(gone->is_null());
    EXPECT_EQ(findMember(object, "missing"), nullptr);
    EXPECT_EQ(findMember(object, ""), nullptr);

    // Values that are not objects have no members, and looking is no error.
    for (const json& other : {json(nullptr), json::array({"count"}), json("count"), json(3), json::object()})
        EXPECT_EQ(findMember(other, "count"), nullptr) << other.dump();
}

} // namespace
} // namespace qz
