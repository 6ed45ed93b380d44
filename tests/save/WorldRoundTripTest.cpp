// A game saved in each sample unit in the middle of something (running,
// hanging, a door half open, a shot in flight, an enemy chasing, riding)
// and loaded into a fresh World saves to the same bytes, and every part of
// the world state digest is equal after the load (the physics bodies, the
// camera and the bone pose included).

#include "save/Capture.h"
#include "save/SaveBody.h"
#include "save/SaveFile.h"
#include "save/SaveSlot.h"

#include "app/digest/StateDigest.h"
#include "game/playerstate/PlayerStateKind.h"
#include "support/sample/SampleCourse.h"
#include "support/sample/SampleMelee.h"
#include "support/sample/SampleObjects.h"
#include "support/sample/SampleTour.h"
#include "support/sample/SampleTrack.h"
#include "support/game/SampleGame.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qz::save {
namespace {

using testkit::SampleGame;

std::string saveBytes(const game::World& world) { return saveFileBytes(bodyText(bodyJson(capture(world)))); }

std::map<std::string, std::uint64_t> partsOf(const game::World& world) {
    std::map<std::string, std::uint64_t> parts;
    for (const app::StatePart& p : app::stateParts(world)) parts[p.name] = p.hash;
    return parts;
}

struct Case {
    const char* name;
    const char* unit;
    std::function<void(SampleGame&)> play;
    /// Whether the World is in the middle of what the case is about.
    std::function<bool(const game::World&)> during;
};

game::Actions held(std::function<void(game::Actions&)> set) {
    game::Actions a;
    set(a);
    return a;
}

/// The sample door's leaf runs its opening transition (section state -1).
bool doorSwinging(const game::World& w) {
    const auto door = w.uber().states().find(101);
    return door != w.uber().states().end() && door->second.sections.size() > 1 && door->second.sections[1].state == -1;
}

bool enemyChasing(const game::World& w) {
    for (const auto& e : w.enemies().enemies)
        if (e->state.mode == game::ai::kChase) return true;
    return false;
}

const std::vector<Case>& cases() {
    static const std::vector<Case> list{
        {"running in sample_course", "sample_course",
         [](SampleGame& g) {
             g.play(30);
             g.play(60, held([](game::Actions& a) { a.forward = 1.0f; }));
         },
         [](const game::World& w) { return w.player().current.state == game::player_state::kRun; }},
        {"hanging in sample_course", "sample_course",
         [](SampleGame& g) {
             g.teleport(-150, -2100, 0, 0);
             g.play(1, held([](game::Actions& a) { a.jump = true; }));
             g.play(90);
         },
         [](const game::World& w) { return w.player().current.state == game::player_state::kHang; }},
        {"the door half open in sample_objects", "sample_objects",
         [](SampleGame& g) {
             g.teleport(0, 0, 0, 0);
             g.playUntil(240, doorSwinging);
             g.play(30); // half of the one-second opening clip
         },
         doorSwinging},
        {"a shot in flight in sample_range", "sample_range",
         [](SampleGame& g) {
             g.play(1, held([](game::Actions& a) { a.draw = true; }));
             g.play(60);
             g.play(3, held([](game::Actions& a) {
                 a.aim = true;
                 a.fire = true;
             }));
             // A round of a flying-projectile weapon, as its trigger pull launches one.
             const glm::vec3 at = g.w().player().current.position + glm::vec3(0, 0, 300);
             g.w().combat().state().projectiles.push_back({at, at, {0, 4000, 0}, 980, 0, 1, 0, false});
             g.play(3, held([](game::Actions& a) { a.aim = true; }));
         },
         [](const game::World& w) { return !w.combat().state().projectiles.empty() && w.combat().state().shotsFired > 0; }},
        {"an enemy chasing in sample_arena", "sample_arena",
         [](SampleGame& g) {
             g.teleport(-1500, 1800, 0, 135);
             g.play(1, held([](game::Actions& a) { a.draw = true; }));
             g.play(240);
             g.play(15, held([](game::Actions& a) {
                 a.aim = true;
                 a.fire = true;
             }));
             g.playUntil(480, enemyChasing);
         },
         enemyChasing},
        {"riding in sample_track", "sample_track",
         [](SampleGame& g) {
             g.play(5);
             game::World& w = g.w();
             std::vector<std::string> notes;
             w.bikes().mountBike(testkit::sample::kTrackBikeUid, w.bikeView(), w.bikeRider(), w.bikeHost(), notes);
             w.outbox().addWarnings(std::move(notes));
             g.play(40, held([](game::Actions& a) { a.forward = 1.0f; }));
         },
         [](const game::World& w) { return w.bikes().riding() == testkit::sample::kTrackBikeUid; }},
    };
    return list;
}

TEST(WorldRoundTrip, ALoadedGameSavesTheSameBytesAndHoldsTheSameState) {
    for (const Case& c : cases()) {
        SampleGame saved(c.unit);
        c.play(saved);
        EXPECT_TRUE(c.during(saved.w())) << c.name;
        const std::string bytes = saveBytes(saved.w());

        SampleGame loaded("sample_unit");
        applyRecord(loaded.w(), parseSaveBytes(bytes));
        EXPECT_EQ(saveBytes(loaded.w()), bytes) << c.name;

        const auto before = partsOf(saved.w()), after = partsOf(loaded.w());
        std::set<std::string> names;
        for (const auto& [name, hash] : before) names.insert(name);
        for (const auto& [name, hash] : after) names.insert(name);
        // Script objects carry their state in the script runtime's part of
        // the save; without it they are made afresh by the load.
        const bool scriptSaved = !saved.w().script().save().empty();
        for (const std::string& name : names) {
            if (!scriptSaved && name.starts_with("object ")) continue;
            const auto a = before.find(name), b = after.find(name);
            EXPECT_TRUE(a != before.end() && b != after.end() && a->second == b->second)
                << c.name << ": part \"" << name << "\"" << (a == before.end() ? " only after the load" : "")
                << (b == after.end() ? " only before the load" : "");
        }
    }
}

// A game saved in treasure-hunt mode loads in it, and one saved in the
// story loads out of it, whatever mode the World was in before.
TEST(WorldRoundTrip, TheTreasureHuntModeTravelsWithTheSave) {
    for (const bool hunt : {true, false}) {
        SampleGame saved("sample_course");
        saved.play(30);
        saved.w().progress().setTreasureHunt(hunt);
        EXPECT_EQ(capture(saved.w()).treasureHunt, hunt);
        const std::string bytes = saveBytes(saved.w());

        SampleGame loaded("sample_unit");
        loaded.w().progress().setTreasureHunt(!hunt);
        applyRecord(loaded.w(), parseSaveBytes(bytes));
        EXPECT_EQ(loaded.w().progress().treasureHunt(), hunt);
        EXPECT_EQ(saveBytes(loaded.w()), bytes) << hunt;
    }
}

/// The loaded unit of this name; null when none is.
const game::LoadedUnit* unitNamed(const game::World& w, const std::string& name) {
    for (const game::LoadedUnit& u : w.units().loaded())
        if (u.name == name) return &u;
    return nullptr;
}

/// The hazards' last positions by uid and occurrence, those waiting for the
/// hazards to be rebuilt included.
std::map<std::pair<int, int>, glm::vec3> hazardPlaces(const game::World& w) {
    std::map<std::pair<int, int>, glm::vec3> out = w.hazards().pendingPositions();
    std::map<int, int> occurrences;
    for (const game::HazardPrimitive& h : w.hazards().primitives()) {
        const int occurrence = occurrences[h.uid]++;
        if (h.lastValid) out[{h.uid, occurrence}] = h.lastPosition;
    }
    return out;
}

/// The block's driven bodies' offsets from their placements, by joint.
std::map<int, glm::vec3> blockOffsets(const game::World& w) {
    std::map<int, glm::vec3> out;
    if (const auto s = w.uber().states().find(testkit::sample::kBlockUid); s != w.uber().states().end())
        for (const auto& [joint, target] : s->second.joints3) out[joint] = target.offset;
    return out;
}

const glm::vec3 kRangeOffset(testkit::sample::kTourRangeOffset[0], testkit::sample::kTourRangeOffset[1],
                             testkit::sample::kTourRangeOffset[2]);

/// The tour's way into sample_range: entered at sample_course, across the
/// portal to sample_range (streamed in at (13000, 0, 0)); sample_objects
/// beside it is still within its streaming delay.
void crossIntoRange(SampleGame& g) {
    namespace s = testkit::sample;
    const glm::vec3 entry(s::kTourRangeEntry[0], s::kTourRangeEntry[1], s::kTourRangeEntry[2]);
    g.playUntil(120, [](const game::World& w) { return unitNamed(w, "sample_range") != nullptr; });
    g.teleport(kRangeOffset.x + entry.x - 200, entry.y, entry.z, 0);
    g.playUntil(240, [](const game::World& w) { return w.units().currentUnit().name == "sample_range"; },
                held([](game::Actions& a) { a.forward = 1.0f; }));
    ASSERT_EQ(g.w().units().currentUnit().name, "sample_range");
    ASSERT_EQ(unitNamed(g.w(), "sample_objects"), nullptr);
}

/// Across into sample_range, until sample_objects beside it is in with its
/// hazards and the block's driven bodies.
void walkIntoRange(SampleGame& g) {
    ASSERT_NO_FATAL_FAILURE(crossIntoRange(g));
    g.playUntil(240, [](const game::World& w) {
        return unitNamed(w, "sample_objects") && !hazardPlaces(w).empty() && !blockOffsets(w).empty();
    });
    g.play(30);
    ASSERT_EQ(g.w().units().currentUnit().name, "sample_range");
    ASSERT_EQ(g.w().units().currentUnit().offset, kRangeOffset);
}

// The tour's save: made in sample_range after the walk from sample_course;
// a load enters sample_range at the origin. The places the objects keep
// (the hazards' last positions, the bodies of the physics recording and so
// the driven bodies' offsets) come back where they were in the saved unit's
// frame, and a save right after the load is the same.
TEST(WorldRoundTrip, AGameSavedInAStreamedInUnitComesBackInThatUnitsFrame) {
    SampleGame saved("sample_course");
    ASSERT_NO_FATAL_FAILURE(walkIntoRange(saved));
    const glm::vec3 rangeOffset = kRangeOffset;
    const auto hazards = hazardPlaces(saved.w());
    const auto offsets = blockOffsets(saved.w());
    ASSERT_FALSE(hazards.empty());
    ASSERT_FALSE(offsets.empty());
    const std::string bytes = saveBytes(saved.w());

    SampleGame loaded("sample_unit");
    applyRecord(loaded.w(), parseSaveBytes(bytes));
    ASSERT_EQ(loaded.w().units().currentUnit().name, "sample_range");
    EXPECT_EQ(loaded.w().units().currentUnit().offset, glm::vec3(0.0f));
    EXPECT_EQ(saveBytes(loaded.w()), bytes);

    // The hazards' last places (which tell whether a hazard moved) and,
    // a tick on, the driven bodies stand where they stood, moved with the
    // unit.
    const auto hazardsAfter = hazardPlaces(loaded.w());
    ASSERT_EQ(hazardsAfter.size(), hazards.size());
    for (const auto& [key, at] : hazards) {
        ASSERT_TRUE(hazardsAfter.contains(key)) << key.first;
        const glm::vec3 d = hazardsAfter.at(key) - (at - rangeOffset);
        EXPECT_LT(glm::length(d), 0.01f) << "hazard " << key.first << " moved by " << d.x << " " << d.y << " " << d.z;
    }
    loaded.play(1);
    saved.play(1);
    const auto offsetsSaved = blockOffsets(saved.w()), offsetsAfter = blockOffsets(loaded.w());
    ASSERT_EQ(offsetsAfter.size(), offsetsSaved.size());
    for (const auto& [joint, offset] : offsetsSaved) {
        const glm::vec3 d = offsetsAfter.at(joint) - offset;
        EXPECT_LT(glm::length(d), 0.01f) << "joint " << joint << " moved by " << d.x << " " << d.y << " " << d.z;
    }
}

// A checkpoint snapshot keeps the objects' places in the frame of the unit
// its restore enters alone at the origin: the checkpoint's unit, else the
// start unit.
TEST(WorldRoundTrip, ASnapshotKeepsTheObjectsInTheFrameOfTheUnitItsRestoreEnters) {
    SampleGame g("sample_course");
    ASSERT_NO_FATAL_FAILURE(walkIntoRange(g));
    struct Case {
        const char* what;
        std::optional<game::Checkpoint> checkpoint;
        glm::vec3 frame;
    };
    const Case cases[] = {{"a checkpoint in sample_range", game::Checkpoint{"sample_range", 0}, kRangeOffset},
                          {"a checkpoint in sample_course", game::Checkpoint{"sample_course", 0}, glm::vec3(0)},
                          {"no checkpoint: the start unit, sample_course", std::nullopt, glm::vec3(0)}};
    for (const Case& c : cases) {
        game::World& w = g.w();
        w.progress().setCheckpointForTest(c.checkpoint);
        w.progress().requestSnapshot();
        g.play(1);
        ASSERT_FALSE(w.progress().snapshotWanted()) << c.what;
        const nlohmann::json& hazards = w.progress().heldSnapshot().at("objects").at("hazards");
        const auto places = hazardPlaces(w);
        ASSERT_EQ(hazards.size(), places.size()) << c.what;
        for (const nlohmann::json& h : hazards) {
            const glm::vec3 at = places.at({h[0].get<int>(), h[1].get<int>()}) - c.frame;
            EXPECT_EQ(glm::vec3(h[2].get<float>(), h[3].get<float>(), h[4].get<float>()), at) << c.what;
        }
    }
}

/// The tour's checkpoint in sample_course reached (the world's restart set
/// and a snapshot taken there).
void reachCourseCheckpoint(SampleGame& g) {
    namespace s = testkit::sample;
    g.teleport(s::kCourseCheckpoint[0], s::kCourseCheckpoint[1], s::kCourseCheckpoint[2], 0);
    g.play(1);
    ASSERT_EQ(g.w().progress().restart(), (game::Checkpoint{"sample_course", s::kCourseCheckpointUid}));
}

/// The range's crate dropped loose beside the player, its body falling.
void dropCrate(SampleGame& g) {
    namespace s = testkit::sample;
    g.teleport(s::kHxCrateAt.x + 100, s::kHxCrateAt.y, 0, 180);
    g.w().portables().hold(s::kHxCrateUid);
    g.w().combat().releaseHeld(true, {-200, 0}, 100, g.w().combatView(), g.w().combatHost());
    g.play(5);
    ASSERT_EQ(dynamicObjects(g.w().dynamicObjectsView()).count(s::kHxCrateUid), 1u);
}

/// The drawn places of the objects the physics step moves, relative to the
/// unit each stands in (the crate in sample_range, the block in
/// sample_objects), for those whose unit is loaded.
std::map<int, std::vector<glm::vec3>> movedObjects(const game::World& w) {
    const std::map<int, std::string> unitOf{{testkit::sample::kHxCrateUid, "sample_range"},
                                            {testkit::sample::kBlockUid, "sample_objects"}};
    std::map<int, std::vector<glm::vec3>> out;
    for (const auto& [uid, transforms] : dynamicObjects(w.dynamicObjectsView())) {
        const auto unit = unitOf.find(uid);
        const game::LoadedUnit* in = unit == unitOf.end() ? nullptr : unitNamed(w, unit->second);
        if (!in) continue;
        for (const glm::mat4& m : transforms) out[uid].push_back(glm::vec3(m[3]) - in->offset);
    }
    return out;
}

void expectSamePlaces(const std::map<int, std::vector<glm::vec3>>& saved,
                      const std::map<int, std::vector<glm::vec3>>& loaded, const std::string& what) {
    for (const auto& [uid, places] : saved) {
        ASSERT_TRUE(loaded.contains(uid)) << what << ": object " << uid;
        ASSERT_EQ(loaded.at(uid).size(), places.size()) << what << ": object " << uid;
        for (size_t i = 0; i < places.size(); ++i) {
            const glm::vec3 d = loaded.at(uid)[i] - places[i];
            EXPECT_LT(glm::length(d), 0.01f)
                << what << ": object " << uid << " part " << i << " moved by " << d.x << " " << d.y << " " << d.z;
        }
    }
}

bool inTheAir(const game::World& w) {
    const int state = w.player().current.state;
    return state == game::player_state::kJump || state == game::player_state::kFall;
}

/// A jump from where the player stands, until he is in the air.
void jump(SampleGame& g) {
    g.play(1, held([](game::Actions& a) { a.jump = true; }));
    g.playUntil(20, inTheAir);
    ASSERT_TRUE(inTheAir(g.w()));
}

// A game saved in the air resumes at its checkpoint: the checkpoint's unit
// entered alone at the origin, its neighbours at once. The objects keep
// their places relative to the unit the save was made in, so they come
// back where that unit now lies, the physics recording's bodies included;
// where that unit is not loaded their places are not kept, and the objects
// of the units loaded in both stand where their states put them.
TEST(WorldRoundTrip, AGameSavedInTheAirResumesAtACheckpointInAnotherUnitWithTheObjectsInPlace) {
    struct Case {
        const char* what;
        std::function<void(SampleGame&)> play;
        /// The unit the load resumes in.
        const char* checkpoint;
        /// Whether the resumed world has sample_range, the saved unit.
        bool rangeIn;
    };
    const Case cases[] = {
        {"the checkpoint in sample_course, the crate falling in sample_range",
         [](SampleGame& g) {
             ASSERT_NO_FATAL_FAILURE(reachCourseCheckpoint(g));
             ASSERT_NO_FATAL_FAILURE(crossIntoRange(g));
             ASSERT_NO_FATAL_FAILURE(dropCrate(g));
             ASSERT_NO_FATAL_FAILURE(jump(g));
             // The same units as the resumed world: the recording applies.
             ASSERT_EQ(unitNamed(g.w(), "sample_objects"), nullptr);
         },
         "sample_course", true},
        {"the checkpoint in sample_arena beyond sample_objects, the block's bodies driven",
         [](SampleGame& g) {
             ASSERT_NO_FATAL_FAILURE(walkIntoRange(g));
             g.w().progress().setCheckpointForTest(game::Checkpoint{"sample_arena", 0});
             ASSERT_NO_FATAL_FAILURE(jump(g));
         },
         "sample_arena", false},
    };
    for (const Case& c : cases) {
        SampleGame saved("sample_course");
        ASSERT_NO_FATAL_FAILURE(c.play(saved)) << c.what;
        const auto places = movedObjects(saved.w());
        ASSERT_FALSE(places.empty()) << c.what;
        const std::string bytes = saveBytes(saved.w());

        SampleGame loaded("sample_unit");
        applyRecord(loaded.w(), parseSaveBytes(bytes));
        ASSERT_EQ(loaded.w().units().currentUnit().name, c.checkpoint) << c.what;
        ASSERT_EQ(loaded.w().units().currentUnit().offset, glm::vec3(0.0f)) << c.what;
        ASSERT_EQ(unitNamed(loaded.w(), "sample_range") != nullptr, c.rangeIn) << c.what;
        if (c.rangeIn) expectSamePlaces(places, movedObjects(loaded.w()), c.what + std::string(", loaded"));
        loaded.play(1);
        saved.play(1);
        expectSamePlaces(movedObjects(saved.w()), movedObjects(loaded.w()), c.what + std::string(", a tick on"));
    }
}

/// Bytes as the save writes the physics state: two lowercase hex digits each.
std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

/// `value` without what belongs to the objects of `uids`: object members
/// keyed by such a uid, array elements equal to one and records (arrays)
/// that begin with one.
nlohmann::json without(const nlohmann::json& value, const std::set<int>& uids) {
    const auto named = [&](const nlohmann::json& v) {
        const nlohmann::json& key = v.is_array() && !v.empty() ? v.front() : v;
        return key.is_number_integer() && uids.contains(key.get<int>());
    };
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, member] : value.items()) {
            const bool uid = !key.empty() && key.find_first_not_of("-0123456789") == std::string::npos;
            if (!uid || !uids.contains(std::stoi(key))) out[key] = without(member, uids);
        }
        return out;
    }
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const nlohmann::json& e : value)
            if (!named(e)) out.push_back(without(e, uids));
        return out;
    }
    return value;
}

// A save made while a neighbour of the player's unit was still within its
// streaming delay loads with that neighbour in, as entering a unit loads
// its neighbours at once. What the save holds comes back whole: a re-save
// is the save plus the neighbour's objects (their states, the hazards, the
// physics bodies of a scene that now has them, the unit's static body among
// them).
TEST(WorldRoundTrip, AGameSavedBeforeANeighbourStreamedInLoadsWithItAndKeepsEverythingSaved) {
    SampleGame saved("sample_course");
    ASSERT_NO_FATAL_FAILURE(crossIntoRange(saved));
    saved.play(20);
    ASSERT_EQ(unitNamed(saved.w(), "sample_objects"), nullptr);
    ASSERT_EQ(saved.w().player().current.state, game::player_state::kIdle);
    const nlohmann::json before = bodyJson(capture(saved.w()));

    SampleGame loaded("sample_unit");
    applyRecord(loaded.w(), parseSaveBytes(saveBytes(saved.w())));
    ASSERT_EQ(loaded.w().units().currentUnit().name, "sample_range");
    ASSERT_NE(unitNamed(loaded.w(), "sample_objects"), nullptr);
    std::set<int> neighbours;
    for (const game::UnitData::Placement& p : unitNamed(loaded.w(), "sample_objects")->placements)
        neighbours.insert(p.uid);
    nlohmann::json after = bodyJson(capture(loaded.w()));

    // The scene the recording was made in had none of the neighbour's
    // bodies; the loaded one lists them, its unit's static body too.
    const std::string physics = after["objects"]["physics"]["state"];
    EXPECT_NE(physics.find(hex("tsample_objects")), std::string::npos);
    after["objects"].erase("physics");
    nlohmann::json expected = before;
    expected["objects"].erase("physics");
    nlohmann::json kept = without(after, neighbours);
    // Its hazards are all the neighbour's: the saved game had none.
    ASSERT_FALSE(before["objects"].contains("hazards"));
    EXPECT_EQ(kept["objects"]["hazards"], nlohmann::json::array());
    kept["objects"].erase("hazards");
    for (const auto& [key, value] : expected.items()) EXPECT_EQ(kept.at(key), value) << "\"" << key << "\"";
    EXPECT_EQ(kept.size(), expected.size());
}

} // namespace
} // namespace qz::save
