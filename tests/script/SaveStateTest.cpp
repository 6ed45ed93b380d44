// The script runtime state: save, restore into a fresh runtime over the same
// programs, save again; restored threads carry on; malformed states refuse.
#include "SaveFixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qz::script {
namespace {

using nlohmann::json;
using test::fillEveryPart;
using test::kCounter;
using test::SaveGame;

uint32_t counter(SaveGame& s, int uid) { return s.game.object(uid).instance->fields.at(kCounter); }

TEST(RuntimeState, SaveRestoreSaveGivesTheSameText) {
    SaveGame original;
    fillEveryPart(original);
    const json saved = original.rt().save();

    // What the fill put there is all in the state.
    const json& rt = saved.at("runtime");
    EXPECT_EQ(saved.at("a future key"), json({1, 2}));
    EXPECT_TRUE(saved.at("30").at("hidden").get<bool>()) << "the retained state of a unit that left";
    EXPECT_EQ(saved.at("gameValues").at(7), 70);
    EXPECT_EQ(saved.at("player").at("objects"), json({"g_belt"}));
    EXPECT_EQ(saved.at("player").at("scriptFields"), json({{"8", 5}}));
    EXPECT_EQ(rt.at("born"), json({4}));
    EXPECT_EQ(rt.at("away"), json::parse(R"([[3, "u1", "u2", -992.0, 0.0, 0.0]])"));
    EXPECT_EQ(rt.at("grappleOff"), json({20}));
    ASSERT_EQ(rt.at("clocks").size(), 1u);
    EXPECT_EQ(rt.at("clocks")[0], json::parse("[3, 48, 2, 0.01666666753590107, 0.75, false]"));
    ASSERT_EQ(rt.at("sensors").size(), 1u);
    EXPECT_EQ(rt.at("sensors")[0].at(2), 2);
    EXPECT_EQ(rt.at("messages"), json::parse(R"([[3, 6, "hello", 2]])"));
    EXPECT_EQ(rt.at("fade").at(1), 1.0);
    ASSERT_EQ(rt.at("aux").size(), 1u);
    EXPECT_EQ(rt.at("aux")[0].at(0), "u1");
    for (const char* uid : {"1", "2"}) EXPECT_FALSE(rt.at("machines").at(uid).at(0).is_null()) << uid << " runs a thread";

    SaveGame fresh;
    fresh.rt().restore(saved);

    EXPECT_EQ(fresh.rt().save().dump(), saved.dump());
    EXPECT_EQ(fresh.game.object(3).unit, "u2") << "moved to the unit that held it";
    EXPECT_EQ(fresh.game.object(3).position + fresh.game.object(3).offset, glm::vec3(8.0f, 0.0f, 0.0f));
    ASSERT_NE(fresh.rt().findObject(4), nullptr) << "the spawned crate is made again";
    EXPECT_EQ(counter(fresh, 4), 7u) << "and continues: its class body does not run again";

    // Both carry on alike: the sleeper finishes, the waiter keeps waiting.
    for (int i = 0; i < 90; ++i) {
        original.rt().tick({});
        fresh.rt().tick({});
    }
    EXPECT_EQ(counter(original, 1), 2u);
    EXPECT_EQ(counter(fresh, 1), 2u);
    EXPECT_NE(counter(fresh, 2), 3u) << "still waiting for uid 77";
    EXPECT_TRUE(fresh.game.object(2).machine && fresh.game.object(2).machine->busy());
    EXPECT_EQ(fresh.rt().save().dump(), original.rt().save().dump());
}

TEST(RuntimeState, ThreadsRestoredIntoARuntimeThatHasTickedCarryOn) {
    // The same objects in the same order: only the threads come with the state.
    SaveGame original;
    original.rt().startHandler(1, 9, {}); // asleep
    const json saved = original.rt().save();
    SaveGame other;
    for (int i = 0; i < 3; ++i) other.rt().tick({}); // its objects idle
    other.rt().restore(saved);
    for (int i = 0; i < 90; ++i) {
        original.rt().tick({});
        other.rt().tick({});
    }
    EXPECT_EQ(counter(other, 1), 2u) << "the sleeper finished";
    EXPECT_EQ(other.rt().save().dump(), original.rt().save().dump());
}

TEST(RuntimeState, MalformedStatesRefuseAndChangeNothing) {
    SaveGame s;
    fillEveryPart(s);
    const json good = s.rt().save();
    struct Case {
        const char* what;
        json::json_pointer at;
        json value;
    };
    const std::vector<Case> cases = {
        {"a game value that is text", json::json_pointer("/gameValues/3"), "x"},
        {"a player that is no object", json::json_pointer("/player"), json::array()},
        {"a runtime that is no object", json::json_pointer("/runtime"), 5},
        {"a player field named by letters", json::json_pointer("/player/scriptFields/abc"), 1},
        {"a born list that is no array", json::json_pointer("/runtime/born"), 4},
        {"an order of texts", json::json_pointer("/runtime/order/0"), "one"},
        {"an object state of the wrong type", json::json_pointer("/1/inside"), 3},
        {"a retained object state of the wrong type", json::json_pointer("/30/holds"), "none"},
        {"a music track that is no text", json::json_pointer("/audio/music"), json::parse(R"([{"slot": 1, "track": 4}])")},
        {"a version that is text", json::json_pointer("/runtime/version"), "1"},
    };
    for (const Case& c : cases) {
        json bad = good;
        bad[c.at] = c.value;
        EXPECT_ANY_THROW(s.rt().restore(bad)) << c.what;
        EXPECT_EQ(s.rt().save().dump(), good.dump()) << c.what << ": nothing changed";
    }
}

TEST(RuntimeState, AnUnreadableRuntimeSectionLeavesNoMachines) {
    SaveGame s;
    fillEveryPart(s);
    json bad = s.rt().save();
    bad["runtime"]["machines"]["1"][3] = json::array();
    bad["runtime"].erase("tick");
    testing::internal::CaptureStderr();
    s.rt().restore(bad);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "script: saved runtime state not restored: object setup of 1\n");
    for (const Object& o : s.rt().objects()) EXPECT_FALSE(o.machine) << o.uid;
    EXPECT_TRUE(s.rt().timers().empty());
    EXPECT_TRUE(s.rt().messages().empty());
    EXPECT_TRUE(s.rt().objectlessMachines().empty());
    EXPECT_TRUE(s.rt().save().at("runtime").at("machines").empty());
    EXPECT_EQ(s.game.object(2).instance->fields.at(kCounter + 4), 3u) << "the object states still apply";
}

TEST(RuntimeState, AnEmptyStateResets) {
    SaveGame s;
    fillEveryPart(s);
    const uint64_t tick = s.rt().tick();
    s.rt().restore(json::object());
    const json after = s.rt().save();
    EXPECT_EQ(after.at("gameValues").at(7), 0);
    EXPECT_TRUE(after.at("player").at("objects").empty());
    EXPECT_TRUE(after.at("player").at("scriptFields").empty());
    EXPECT_TRUE(after.at("runtime").at("born").empty());
    EXPECT_FALSE(after.at("runtime").contains("away"));
    EXPECT_FALSE(after.contains("a future key"));
    EXPECT_EQ(s.game.object(3).unit, "u1") << "the moved crate is back home";
    EXPECT_EQ(s.rt().findObject(4), nullptr) << "the spawned crate is gone";
    EXPECT_EQ(s.rt().tick(), tick) << "no runtime section: the tick stays";
    EXPECT_TRUE(after.at("runtime").at("threads").empty());
    for (const Object& o : s.rt().objects()) EXPECT_FALSE(o.machine) << o.uid;
    EXPECT_EQ(s.rt().save().dump(), after.dump());
}

TEST(RuntimeState, ReadingsOfTheParts) {
    SaveGame s;
    Runtime& rt = s.rt();
    json values = json::array();
    for (int i = 0; i < 300; ++i) values.push_back(i == 1 ? 300 : 1);
    const uint64_t changes = rt.changeCount();
    rt.restore({{"gameValues", values},
                {"audio", {{"slot", 3}, {"track", "deep"}, {"reverbAt", {4, 5}}}},
                {"player", {{"hiddenGroups", rt.hiddenGroups()}, {"scriptFields", {{"8", 5}, {"9", 1.5}, {"10", true}}}}}});
    EXPECT_EQ(rt.gameState().gameValues[1], 44) << "300 keeps its low byte";
    EXPECT_EQ(rt.gameState().gameValues[255], 1);
    EXPECT_EQ(rt.gameState().musicSlots[3].track, "deep");
    EXPECT_TRUE(rt.gameState().musicSlots[3].playing);
    EXPECT_EQ(rt.gameState().reverbLocation.section, 0u) << "no reverb unit: no reverb zone";
    EXPECT_EQ(rt.changeCount(), changes) << "the same hidden groups are no change";
    EXPECT_EQ(rt.player()->fields.at(8), 5u);
    EXPECT_EQ(rt.player()->fields.count(9), 0u) << "only integers set player fields";

    rt.restore({{"audio", {{"music", {{{"slot", 9}, {"track", "x"}}}}}}, {"player", {{"hiddenGroups", 6}}}});
    for (const MusicSlot& m : rt.gameState().musicSlots) EXPECT_TRUE(m.track.empty());
    EXPECT_EQ(rt.changeCount(), changes + 1);

    // Uids of aux instances without a record count down below every saved uid.
    const json base = rt.save();
    json state = base;
    state["runtime"]["player"] = -1;
    state["runtime"]["nextAux"] = -3;
    state["runtime"]["aux"] = json::parse(R"([["elsewhere", 1, -2, [], [], []], ["elsewhere", 2, -3, [], [], []]])");
    const std::shared_ptr<vm::Instance> aux = rt.globalInstance(s.game.object(1).instance->program, 101);
    rt.restore(state);
    EXPECT_EQ(aux->uid, -4);
    EXPECT_EQ(rt.save().at("runtime").at("nextAux"), -5);
    state["runtime"]["player"] = 7;
    state["runtime"]["aux"] = json::array();
    state["runtime"]["nextAux"] = 100;
    rt.restore(state);
    EXPECT_EQ(rt.player()->uid, -1) << "a player uid that is not negative is not taken";
    EXPECT_EQ(aux->uid, 6);

    // Version 2: the section is skipped.
    rt.startHandler(1, 9, {});
    state["runtime"]["version"] = 2;
    state["runtime"]["tick"] = 99;
    rt.restore(state);
    EXPECT_NE(rt.tick(), 99u);
}

TEST(RuntimeState, TheSavedOrderHoldsUntilTheNextTick) {
    const auto uidsOf = [](const Runtime& rt) {
        std::vector<int32_t> uids;
        for (const Object& o : rt.objects()) uids.push_back(o.uid);
        return uids;
    };
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "a tick between" : "no tick between");
        SaveGame s;
        Runtime& rt = s.rt();
        json state = rt.save();
        state["runtime"]["order"] = {30, 3, 1};
        rt.restore(state);
        EXPECT_EQ(uidsOf(rt), (std::vector<int32_t>{3, 1, 2, 20}));
        if (ticked) rt.tick({});
        // Live uids missing from the order follow it; once a tick has run
        // the order is the objects' own.
        EXPECT_EQ(rt.save().at("runtime").at("order"),
                  ticked ? json({3, 1, 2, 20}) : json({30, 3, 1, 2, 20}));
        rt.syncUnits({s.units.u1, s.units.u2, s.units.u3});
        EXPECT_EQ(uidsOf(rt), ticked ? (std::vector<int32_t>{3, 1, 2, 20, 30}) : (std::vector<int32_t>{30, 3, 1, 2, 20}));
    }
}

} // namespace
} // namespace qz::script
