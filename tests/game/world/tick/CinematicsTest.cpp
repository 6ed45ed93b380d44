#include "ScriptWorld.h"
#include "scene/UnitLevel.h"

#include "support/audio/AudioMul.h"
#include "support/cine/CineStream.h"
#include "support/collision/CollisionMeshes.h"
#include "formats/ObjectList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game {
namespace {

using test::ScriptWorld;

/// Makes object `uid` log an object event, as a handler run would.
void ranEvent(World& w, int uid) {
    script::Object* object = w.script().findObject(uid);
    ASSERT_NE(object, nullptr);
    w.script().fireObjectEvent(6, *object, true);
}

struct CineWorld : ScriptWorld {
    std::vector<std::string> played;
    std::vector<int> chapters;
    explicit CineWorld(std::vector<testkit::ArchiveRecord> files = {}) : ScriptWorld(std::move(files)) {
        world.cinematicHook = [this](const std::string& name, bool changes) {
            played.push_back(name + (changes ? " +chapter" : ""));
        };
        world.chapterHook = [this](int chapter) { chapters.push_back(chapter); };
    }
};

TEST(CinematicObjects, NextChapterIsTheSmallestLaterOne) {
    struct Case {
        int chapter;
        int next; ///< -1 none
    };
    for (const Case c : {Case{1, 2}, Case{3, 4}, Case{4, -1}, Case{8, -1}}) {
        CineWorld w;
        w.world.progress().setChapter(c.chapter);
        w.world.intros().setCinematicObject(1, {"", {"l4_trailstart", "l2_cliffclimb", "l9_nowhere"}});
        ranEvent(w.world, 1);
        ranEvent(w.world, 1); // ran twice: handled once
        w.world.runCinematicObjects();
        EXPECT_TRUE(w.played.empty()); // no cinematic, no hook
        if (c.next < 0) {
            EXPECT_TRUE(w.chapters.empty()) << c.chapter;
            EXPECT_TRUE(w.world.outbox().messages().empty()) << c.chapter;
            continue;
        }
        EXPECT_EQ(w.chapters, std::vector<int>{c.next}) << c.chapter;
        // No unit loader here: the chapter start fails and says so.
        ASSERT_EQ(w.world.outbox().messages().size(), 1u) << c.chapter;
        EXPECT_EQ(w.world.outbox().messages()[0].rfind("level end -> chapter " + std::to_string(c.next) + ": ", 0), 0u)
            << w.world.outbox().messages()[0];
    }
}

TEST(CinematicObjects, CinematicPlaysAndAChapterChangeEndsTheWalk) {
    CineWorld w;
    w.world.progress().setChapter(1);
    w.world.intros().setCinematicObject(1, {"cine_a", {}});
    w.world.intros().setCinematicObject(2, {"cine_b", {"l2_cliffclimb"}});
    w.world.intros().setCinematicObject(3, {"cine_c", {}});
    w.world.script().gameState().bikeRequests = {40, 41};
    ranEvent(w.world, 1);
    ranEvent(w.world, 2);
    ranEvent(w.world, 3);
    w.world.runCinematicObjects();
    // cine_a has no stream in the archives: no end state, no message.
    EXPECT_EQ(w.played, (std::vector<std::string>{"cine_a", "cine_b +chapter"}));
    // Both mount requests reached the World (which has no such bikes).
    const auto said = [&](const char* line) {
        const std::vector<std::string>& messages = w.world.outbox().messages();
        return std::find(messages.begin(), messages.end(), line) != messages.end();
    };
    EXPECT_TRUE(said("mount: bike 40 not loaded"));
    EXPECT_TRUE(said("mount: bike 41 not loaded"));
    EXPECT_TRUE(w.world.script().gameState().bikeRequests.empty());
    EXPECT_EQ(w.chapters, std::vector<int>{2});
    EXPECT_EQ(w.world.outbox().messages().size(), 3u); // the two mounts and the failed chapter start
}

TEST(CinematicEnd, UnreadableStreamGivesOneMessageAndChangesNothing) {
    CineWorld w({{"pc-w\\cinstream\\broken.mul", std::vector<uint8_t>(100, 0)}});
    w.world.player().current.position = {1, 2, 3};
    w.world.applyCinematicEnd("broken");
    ASSERT_EQ(w.world.outbox().messages().size(), 1u);
    EXPECT_EQ(w.world.outbox().messages()[0], "cinematic broken: mul: truncated header");
    EXPECT_EQ(w.world.player().current.position, glm::vec3(1, 2, 3));
    w.world.outbox().takeMessages();
    w.world.applyCinematicEnd("missing");
    EXPECT_TRUE(w.world.outbox().messages().empty());
}

/// A world with unit "u1" (the script unit's intros) loaded at (1000, 0, 0).
struct EndWorld : CineWorld {
    explicit EndWorld(std::vector<testkit::ArchiveRecord> files = {}) : CineWorld(std::move(files)) {
        LoadedUnit u;
        u.name = "u1";
        u.drm = unitDrm;
        u.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*u.drm));
        u.objectNames = objectNames;
        u.offset = {1000, 0, 0};
        place({u});
        world.units().collision() = testkit::meshOf({{glm::vec3(-10000, -10000, 0), glm::vec3(10000, -10000, 0),
                                                      glm::vec3(0, 10000, 0)}});
        world.player().current.position = {5, 5, 5};
    }
    void apply(glm::vec3 relative, float heading = 1.0f, int uid = -1) {
        CinematicEnd end;
        end.bases = {{3, 1}, {5, 2}}; // intro 2 at (100, 0, 0)
        CinematicEnd::Track track;
        track.uid = uid;
        track.position = relative;
        track.rotation = {0.3f, 0.2f, heading};
        track.hasPosition = track.hasRotation = true;
        track.base = 5;
        end.tracks = {track};
        world.applyCinematicEnd(end);
    }
};

TEST(CinematicEnd, ProtagonistEndsAtTheBasePlusItsTrack) {
    EndWorld w;
    w.apply({10, 0, 20});
    EXPECT_EQ(w.world.player().current.position, glm::vec3(1110, 0, 20));
    EXPECT_FLOAT_EQ(w.world.player().current.yaw, 1.0f - 1.5707964f);
    EXPECT_FLOAT_EQ(w.world.cameras().camera().yaw, 1.0f - 1.5707964f);
    EXPECT_EQ(w.world.player().current.velocity, glm::vec3(0.0f));

    EndWorld zero;
    zero.apply({0, 0, 0}, 2.0f); // no relative position: stays, whatever the rotation
    EXPECT_EQ(zero.world.player().current.position, glm::vec3(5, 5, 5));

    EndWorld nowhere;
    nowhere.apply({-20000, 0, 0}); // above no collision and in no water volume
    EXPECT_EQ(nowhere.world.player().current.position, glm::vec3(5, 5, 5));

    EndWorld bikeless;
    bikeless.apply({10, 0, 0}, 1.0f, 44); // an actor that is no bike is ignored
    EXPECT_EQ(bikeless.world.player().current.position, glm::vec3(5, 5, 5));
}

// The end position is in water when a water volume's oriented box holds it
// (the float list's centre, half extents and heading), not the box from
// its first point to its second: in water the player goes there even above
// no collision.
TEST(CinematicEnd, AWaterVolumeHoldsTheEndPositionByItsOrientedBox) {
    const glm::vec3 end = {-19900, 0, 0}; // the track below, in u1's frame; above no collision
    const auto water = [](glm::vec3 low, glm::vec3 high, glm::vec3 centre) {
        // Points 2 to 4: the centre, the half extents (50 each way), the heading's cosine and sine (45 degrees).
        return formats::MarkupItem{.kind = 10,
                                   .points = {low, high, centre, {50, 50, 50}, {0.70710677f, 0.70710677f, 0}}};
    };
    struct Case {
        const char* what;
        formats::MarkupItem volume;
        bool moves;
    };
    const Case cases[] = {
        {"the oriented box holds it, the first two points do not", water({0, 0, 0}, {1, 1, 1}, end + glm::vec3(60, 0, 0)),
         true},
        {"the first two points hold it, the oriented box does not",
         water(end - glm::vec3(10), end + glm::vec3(10), end + glm::vec3(80, 0, 0)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EndWorld w;
        w.world.units().loadedForTest()[0].collision.markups.push_back(c.volume);
        w.apply({-20000, 0, 0});
        EXPECT_EQ(w.world.player().current.position, c.moves ? glm::vec3(-18900, 0, 0) : glm::vec3(5, 5, 5));
    }
}

TEST(CinematicEnd, BikeActorsMoveWhenTheirTransformIsKnown) {
    EndWorld w;
    Bike bike;
    bike.uid = 44;
    bike.unit = "elsewhere";
    bike.roll = 0.25f;
    w.world.bikes().bikeForTest(44) = bike;
    w.apply({10, 0, 0}, 1.0f, 44); // its unit is not loaded: no transform
    EXPECT_EQ(w.world.bikes().table().at(44).position, glm::vec3(0.0f));
    w.world.bikes().bikeForTest(44).unit = "u1";
    w.apply({10, 0, 0}, 1.0f, 44);
    const Bike& b = w.world.bikes().table().at(44);
    EXPECT_EQ(b.position, glm::vec3(110, 0, 0)); // within its unit
    EXPECT_EQ(b.prevPosition, glm::vec3(1110, 0, 0));
    EXPECT_FLOAT_EQ(b.yaw, 1.0f - 1.5707964f);
    EXPECT_EQ(b.pitch, 0.0f);
    EXPECT_EQ(b.roll, 0.25f);
    EXPECT_EQ(w.world.player().current.position, glm::vec3(5, 5, 5));
}

/// A cinematic stream in a .mul file: marker key 5 on intro 2, the player
/// as one single-bone actor ending at `end` with heading 1.
std::vector<uint8_t> finaleMul(glm::vec3 end) {
    testkit::CineStreamSpec spec;
    spec.header.markers = {{5, 2, 0}};
    testkit::CineActorSpec player;
    player.introUid = 0xFFFFFFFFu;
    player.channel = 9;
    player.bones = {testkit::cineBoneFloats({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}})};
    spec.header.actors = {player};
    const uint32_t channels = testkit::cineChannelCount(spec.header);
    std::vector<float> first(channels, 0.0f), last(channels, 0.0f);
    // The actor's bone block starts after its 3 head channels: angles 3-5, translation 6-8.
    last[12 + 5] = 1.0f;
    last[12 + 6] = end.x;
    last[12 + 7] = end.y;
    last[12 + 8] = end.z;
    spec.values = {testkit::floatBits(first), testkit::floatBits(last)};
    const std::vector<uint8_t> stream = testkit::writeCineStream(spec);
    testkit::MulPacketSpec packet;
    packet.type = 1;
    packet.payload = stream;
    return testkit::writeMul(testkit::MulHeaderSpec{}, {packet});
}

TEST(CinematicEnd, TheStreamsLastFrameMovesThePlayer) {
    EndWorld w({{"pc-w\\cinstream\\finale.mul", finaleMul({10, 0, 20})}});
    w.world.applyCinematicEnd("finale");
    EXPECT_TRUE(w.world.outbox().messages().empty());
    EXPECT_EQ(w.world.player().current.position, glm::vec3(1110, 0, 20));
    EXPECT_FLOAT_EQ(w.world.player().current.yaw, 1.0f - 1.5707964f);
}

} // namespace
} // namespace qz::game
