// Saved vectors and markup references.
#include "save/SaveJson.h"

#include "game/world/World.h"
#include "save/SaveError.h"

#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

namespace qz::save {
namespace {

using nlohmann::json;

std::string readError(const json& value) {
    try {
        (void)readVec3(value);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(SaveJson, ReadVec3TakesNumbersAndBooleansOfExactlyThreeElements) {
    EXPECT_EQ(readVec3(json::parse("[1, 2, 3]")), glm::vec3(1, 2, 3));
    EXPECT_EQ(readVec3(json::parse("[true, false, 2.5]")), glm::vec3(1, 0, 2.5f));
    EXPECT_EQ(readVec3(json::parse("[18446744073709551615, -7, 1e3]")), glm::vec3(18446744073709551616.0f, -7, 1000));
    for (const char* text : {"[1, 2]", "[1, 2, 3, 4]", R"({"x": 1, "y": 2, "z": 3})", "null", "3", "\"1,2,3\""})
        EXPECT_EQ(readError(json::parse(text)), "expected [x, y, z]") << text;
    const std::string typeError = readError(json::parse(R"([1, "2", 3])"));
    EXPECT_NE(typeError.find("type must be number, but is string"), std::string::npos) << typeError;
}

TEST(SaveJson, VectorsAreWrittenAsDoublesThatReadBackExactly) {
    const json v3 = vec3Json({0.1f, 0.0f, -2.0f});
    EXPECT_EQ(v3.dump(), "[0.10000000149011612,0.0,-2.0]");
    EXPECT_EQ(readVec3(json::parse(v3.dump())), glm::vec3(0.1f, 0.0f, -2.0f));
    EXPECT_EQ(vec2Json({1.5f, -0.25f}).dump(), "[1.5,-0.25]");
    EXPECT_TRUE(v3[1].is_number_float());
}

/// A World holding units "l2_a" (2 markup items) and "l2_b" (3, placed
/// after them) and item 4 of object 77 at merged index 9.
struct MarkupWorld {
    game::World world{collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{}};
    MarkupWorld() {
        game::LoadedUnit a;
        a.name = "l2_a";
        a.collision.markups.resize(2);
        game::LoadedUnit b;
        b.name = "l2_b";
        b.collision.markups.resize(3);
        world.units().loadedForTest() = {a, b};
        world.rebuildCollision();
        world.markup().setCarriedForTest({77, 4}, 9);
    }
};

TEST(SaveJson, MarkupReferencesRoundTrip) {
    MarkupWorld w;
    const std::pair<int, json> cases[] = {
        {0, {"l2_a", 0}}, {1, {"l2_a", 1}}, {4, {"l2_b", 2}}, {9, {"@77", 4}}, {5, nullptr}, {-1, nullptr},
    };
    for (const auto& [index, ref] : cases) {
        EXPECT_EQ(markupRefJson(w.world, index), ref) << index;
        if (!ref.is_null()) {
            EXPECT_EQ(resolveMarkupRef(w.world, ref), index) << ref.dump();
        }
    }
    EXPECT_EQ(resolveMarkupRef(w.world, nullptr), -1);
    EXPECT_EQ(resolveMarkupRef(w.world, json::parse(R"(["l2_b", 1.9])")), 3); // a number converts
    EXPECT_EQ(resolveMarkupRef(w.world, json::parse(R"(["l2_a", true])")), 1);
    EXPECT_EQ(resolveMarkupRef(w.world, json::parse(R"(["@78", 4])")), -1); // object not there yet
    EXPECT_EQ(resolveMarkup(w.world, "l2_b", 0, "ledge"), 2);
    EXPECT_EQ(resolveMarkup(w.world, "", 0, "ledge"), -1);
    EXPECT_EQ(resolveMarkup(w.world, "@78", 0, "ledge"), -1);
}

TEST(SaveJson, MarkupReferenceErrors) {
    MarkupWorld w;
    const auto refError = [&](const char* text) {
        try {
            (void)resolveMarkupRef(w.world, json::parse(text));
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(refError(R"(["l2_c", 0])"), R"(markup ["l2_c",0] is not loaded)");
    EXPECT_EQ(refError(R"(["l2_a", 2])"), R"(markup ["l2_a",2] is not loaded)");
    EXPECT_NE(refError(R"(["l2_a", "0"])").find("type must be number, but is string"), std::string::npos);
    EXPECT_NE(refError(R"([0, 0])").find("type must be string, but is number"), std::string::npos);
    EXPECT_NE(refError(R"(["l2_a"])").find("out of range"), std::string::npos);
    EXPECT_EQ(testkit::errorTextOf<SaveError>([&] { (void)resolveMarkup(w.world, "l3_x", 5, "water volume"); }),
              "water volume 5 of l3_x is not loaded");
}

} // namespace
} // namespace qz::save
