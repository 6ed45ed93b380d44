// The "runtime" part of the world snapshot: saveRuntime, loadRuntime and
// loadWaterAndHingeState on a World in the middle of play.

#include "support/game/RuntimeWorld.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>

namespace qz::game {
namespace {

using nlohmann::json;
using testkit::RuntimeWorld;

/// What a refused load must leave unchanged, written and unwritten members
/// alike.
struct Observed {
    json saved;
    CameraPose camera, previousCamera, blendFrom;
    OrbitCamera orbit;
    std::vector<glm::mat4> bones, previousBones;
    std::int64_t bodyObjectCount = 0;
    const SplineCamera* spline = nullptr;
    std::map<int, float> waterTops;

    explicit Observed(const RuntimeWorld& r)
        : saved(r.world->saveRuntime()), camera(r.world->cameras().camera()),
          previousCamera(r.world->cameras().previousCamera()), blendFrom(r.world->cameras().blendFrom()),
          orbit(r.world->cameras().orbitCamera()), bones(r.world->pose().playerBones()),
          previousBones(r.world->pose().previousPlayerBones()), bodyObjectCount(r.world->bodies().bodyObjectCount()),
          spline(r.world->cameras().splineCamera()), waterTops(r.waterTops()) {}
    void expectSame(const RuntimeWorld& r) const {
        const World& w = *r.world;
        EXPECT_EQ(w.saveRuntime(), saved);
        EXPECT_EQ(w.cameras().camera(), camera);
        EXPECT_EQ(w.cameras().previousCamera(), previousCamera);
        EXPECT_EQ(w.cameras().blendFrom(), blendFrom);
        EXPECT_EQ(w.cameras().orbitCamera(), orbit);
        EXPECT_EQ(w.pose().playerBones(), bones);
        EXPECT_EQ(w.pose().previousPlayerBones(), previousBones);
        EXPECT_EQ(w.bodies().bodyObjectCount(), bodyObjectCount);
        EXPECT_EQ(w.cameras().splineCamera(), spline);
        EXPECT_EQ(r.waterTops(), waterTops);
    }
};

/// The layers with their clips named by the library each World holds.
void expectLayers(const RuntimeWorld& got, const RuntimeWorld& want) {
    const auto name = [](const RuntimeWorld& r, const anim::Clip* clip) -> std::string {
        for (const auto& [key, held] : r.library.clips)
            if (&held == clip) return key;
        return clip ? "?" : "";
    };
    const auto& a = got.world->pose().playerAnim().entries;
    const auto& b = want.world->pose().playerAnim().entries;
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(name(got, a[i].clip), name(want, b[i].clip));
        EXPECT_EQ(name(got, a[i].next), name(want, b[i].next));
        EXPECT_EQ(std::tie(a[i].time, a[i].speed, a[i].fadeIn, a[i].elapsed, a[i].loop, a[i].additive, a[i].nextWeight,
                           a[i].mirror),
                  std::tie(b[i].time, b[i].speed, b[i].fadeIn, b[i].elapsed, b[i].loop, b[i].additive, b[i].nextWeight,
                           b[i].mirror));
    }
}

void expectFollower(const SplinePathState& got, const SplinePathState& want, const formats::SegmentTrack& track) {
    EXPECT_EQ(got.track, &track);
    EXPECT_EQ(got.origin, want.origin);
    EXPECT_EQ(got.state, want.state);
    EXPECT_EQ(got.savedState, want.savedState);
    EXPECT_EQ(got.holdTime, want.holdTime);
    EXPECT_EQ(got.time, want.time);
    EXPECT_EQ(got.u, want.u);
    EXPECT_EQ(got.segment, want.segment);
    EXPECT_EQ(got.segmentLengths, want.segmentLengths);
    EXPECT_EQ(got.totalLength, want.totalLength);
    EXPECT_EQ(got.duration, want.duration);
    EXPECT_EQ(got.timeScale, want.timeScale);
    EXPECT_EQ(got.position, want.position);
    EXPECT_EQ(got.events, &track.segments[size_t(got.segment)].events);
    EXPECT_EQ(got.eventCursor, want.eventCursor);
}

TEST(RuntimeSnapshot, RoundTripRestoresEveryPartFieldByField) {
    RuntimeWorld played;
    const World& from = *played.world;
    ASSERT_TRUE(from.cameras().splineCamera());
    ASSERT_GT(from.cameras().splineCamera()->path.segment, 0u); // the path is under way
    const json saved = from.saveRuntime();

    RuntimeWorld fresh(false);
    World& to = *fresh.world;
    ASSERT_EQ(to.loadRuntime(saved), std::nullopt);

    EXPECT_EQ(to.cameras().camera().position, from.cameras().camera().position);
    EXPECT_EQ(to.cameras().camera().target, from.cameras().camera().target);
    EXPECT_EQ(to.cameras().camera().yaw, from.cameras().camera().yaw);
    EXPECT_EQ(to.cameras().camera().pitch, from.cameras().camera().pitch);
    EXPECT_EQ(to.cameras().camera().up, from.cameras().camera().up);
    EXPECT_EQ(to.cameras().camera().fov, from.cameras().camera().fov);
    EXPECT_EQ(to.cameras().previousCamera(), to.cameras().camera());
    EXPECT_EQ(to.cameras().blendFrom().position, from.cameras().blendFrom().position);
    EXPECT_EQ(to.cameras().blendFrom().target, from.cameras().blendFrom().target);
    EXPECT_EQ(to.cameras().blendFrom().up, from.cameras().blendFrom().up);
    EXPECT_EQ(to.cameras().blendFrom().fov, from.cameras().blendFrom().fov);
    EXPECT_EQ(to.cameras().blendOut(), from.cameras().blendOut());
    // anchorMarkup through the hall's reference included
    EXPECT_EQ(to.cameras().orbitCamera(), from.cameras().orbitCamera());

    const SplineCamera& a = *from.cameras().splineCamera();
    ASSERT_TRUE(to.cameras().splineCamera());
    const SplineCamera& b = *to.cameras().splineCamera();
    EXPECT_EQ(b.unit, "room");
    EXPECT_EQ(b.unitOffset, a.unitOffset);
    ASSERT_EQ(b.records.size(), 2u);
    EXPECT_EQ(b.record, &b.records[0]);
    EXPECT_EQ(b.mode, -3);
    expectFollower(b.path, a.path, b.records[0].mainSegments);
    ASSERT_TRUE(b.hasTarget);
    expectFollower(b.target, a.target, *b.records[0].secondSegments);
    EXPECT_EQ(b.ended, a.ended);
    EXPECT_EQ(b.notified, a.notified);
    EXPECT_EQ(b.held, a.held);
    EXPECT_EQ(std::tie(b.fovMode, b.fov, b.fovTarget, b.fovFrom, b.fovTime, b.fovDuration),
              std::tie(a.fovMode, a.fov, a.fovTarget, a.fovFrom, a.fovTime, a.fovDuration));

    EXPECT_EQ(to.pose().hair(), from.pose().hair());
    expectLayers(fresh, played);
    EXPECT_EQ(to.pose().aimTime(), from.pose().aimTime());
    EXPECT_EQ(to.pose().playerBones(), from.pose().playerBones());
    EXPECT_EQ(to.pose().previousPlayerBones(), from.pose().playerBones());
    EXPECT_EQ(to.units().playerUnit(), "room");
    EXPECT_EQ(to.water().air(), from.water().air());
    EXPECT_EQ(to.water().submerged(), true);
    EXPECT_EQ(to.joints().hingeLower(), from.joints().hingeLower());
    EXPECT_EQ(to.joints().hingeUpper(), from.joints().hingeUpper());
    EXPECT_EQ(to.joints().limitsOff(), from.joints().limitsOff());
    EXPECT_EQ(to.water().waterModifiers(), from.water().waterModifiers());
    EXPECT_EQ(to.water().waterDamage(), from.water().waterDamage());
    EXPECT_EQ(to.bodies().bodyObjectCount(), -1);
    // Only the loaded volume with a modifier (id 5 of the room; 9 is not
    // loaded, 6 has none) is rewritten: its level -120.5 over the room's origin.
    EXPECT_EQ(fresh.waterTops(), (std::map<int, float>{{5, -120.5f + 256.0f}, {6, RuntimeWorld::kUnmodifiedTop}}));

    EXPECT_EQ(to.saveRuntime(), saved); // nothing written is lost or changed
}

TEST(RuntimeSnapshot, WritesThePartsInTheirFixedForms) {
    RuntimeWorld played;
    World& w = *played.world;
    const json r = w.saveRuntime();
    const json& camera = r.at("camera");
    const json& orbit = camera.at("orbit");
    ASSERT_EQ(orbit.size(), 18u);
    EXPECT_EQ(orbit[14], json::array({"hall", 1}));
    EXPECT_EQ(orbit[6], json::parse("[[0,63.209999084472656,316.05999755859375],[3.1600000858306885,"
                                    "126.41999816894531,252.83999633789062],1.5707963705062866,"
                                    "-0.9599310755729675,0.9599310755729675]"));
    EXPECT_EQ(orbit[15], json::parse("[15,11,1.25,-0.5,-1.0,1.0,0.125]"));
    EXPECT_EQ(orbit[11].size(), 10u);
    const json& spline = camera.at("spline");
    EXPECT_EQ(spline.at("unit"), "room");
    EXPECT_EQ(spline.at("index"), 0);
    EXPECT_EQ(spline.at("value"), 4294967293u); // -3 written unsigned
    const json& follower = spline.at("camera");
    ASSERT_EQ(follower.size(), 8u);
    const SplinePathState& path = w.cameras().splineCamera()->path;
    EXPECT_EQ(follower[5], path.segment);
    EXPECT_EQ(follower[6], json::array({double(path.position.x - 1024.0f), double(path.position.y + 512.0f),
                                        double(path.position.z - 256.0f)}));
    EXPECT_EQ(camera.at("blendFrom"), json::parse("[[1.5,2.5,3.5],[4,5,6],[0,0,1],48]"));
    EXPECT_EQ(r.at("hair").size(), 9u);
    EXPECT_EQ(r.at("hair")[3], json::array({0.0, double(0.1f), 11.0})); // the previous positions follow the current
    EXPECT_EQ(r.at("bones").size(), 48u);
    EXPECT_EQ(r.at("bones")[16 + 4 * 2 + 3], double(1.0f + 0.1f * 2.0f + 0.01f * 3.0f)); // matrix 1, column 2, row 3
    EXPECT_EQ(r.at("anim")[0], json::parse("[\"ng_run\",0.3333333333333333,0.5,1,0.10000000149011612,true,false,"
                                           "null,0.25,true]"));
    EXPECT_EQ(r.at("anim")[1][7], "ng_swim");
    EXPECT_EQ(r.at("hingeLimits"), json::parse("[[[4,-0.5],[9,-0.3333333432674408]],[[4,0.5],[12,2]]]"));
    EXPECT_EQ(r.at("limitsOff"), json::parse("[9,31]"));
    EXPECT_EQ(r.at("water")[0], json::parse("[5,-120.5,0.25,0.5,-2,300,0.10000000149011612,[1,2,3],[-4,-5,-6]]"));
    EXPECT_EQ(r.at("waterDamage"), json::parse("[[2,25,30],[7,0.10000000149011612,1.5]]"));

    // Without a spline camera, zones, focus or anchor; with an anchor whose
    // unit is gone and clips the library does not hold.
    w.cameras().setSplineCameraForTest(nullptr);
    w.water().levelsForTest().damage.clear();
    w.cameras().orbitCameraForTest().focusValid = false;
    anim::Clip stray;
    w.pose().playerAnimForTest().entries[0].clip = &stray;
    w.cameras().orbitCameraForTest().anchorMarkup = 4000;
    const json bare = w.saveRuntime();
    EXPECT_TRUE(bare.at("camera").at("spline").is_null());
    EXPECT_TRUE(bare.at("camera").at("focus").is_null());
    EXPECT_TRUE(bare.at("camera").at("orbit")[14].is_null());
    EXPECT_TRUE(bare.at("anim")[0][0].is_null());
    EXPECT_FALSE(bare.contains("waterDamage"));
}

TEST(RuntimeSnapshot, FloatsSurviveAsTheirExactDoubles) {
    RuntimeWorld played;
    World& w = *played.world;
    const float values[] = {0.1f, 1.0f / 3.0f, std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(), -0.0f, 16777217.0f};
    RuntimeWorld fresh(false);
    for (float v : values) {
        w.cameras().cameraForTest().yaw = v;
        w.water().restoreBreath(v, w.water().submerged());
        w.cameras().orbitCameraForTest().speedHistory[4] = v;
        const json saved = w.saveRuntime();
        EXPECT_EQ(saved.at("air").get<double>(), double(v));
        // Through the text a save file holds.
        const json reread = json::parse(saved.dump());
        ASSERT_EQ(fresh.world->loadRuntime(reread), std::nullopt);
        EXPECT_EQ(std::bit_cast<uint32_t>(fresh.world->cameras().camera().yaw), std::bit_cast<uint32_t>(v));
        EXPECT_EQ(std::bit_cast<uint32_t>(fresh.world->water().air()), std::bit_cast<uint32_t>(v));
        EXPECT_EQ(std::bit_cast<uint32_t>(fresh.world->cameras().orbitCamera().speedHistory[4]),
                  std::bit_cast<uint32_t>(v));
    }
}

/// One malformed change of a saved object.
struct Malformed {
    const char* what;
    std::function<void(json&)> edit;
};

TEST(RuntimeSnapshot, RefusedObjectsChangeNothingAndSayWhy) {
    RuntimeWorld source;
    const json good = source.world->saveRuntime();
    const Malformed cases[] = {
        {"no camera", [](json& r) { r.erase("camera"); }},
        {"speed history of 9", [](json& r) { r["camera"]["orbit"][11].erase(0); }},
        {"speed history not an array", [](json& r) { r["camera"]["orbit"][11] = 1.0; }},
        {"orbit of 14",
         [](json& r) {
             json& orbit = r["camera"]["orbit"];
             while (orbit.size() > 14) orbit.erase(orbit.size() - 1);
         }},
        {"orbitValid a number", [](json& r) { r["camera"]["orbit"][3] = 1; }},
        {"profile short", [](json& r) { r["camera"]["orbit"][7].erase(4); }},
        {"anchor index a string", [](json& r) { r["camera"]["orbit"][14][1] = "1"; }},
        {"channel short", [](json& r) { r["camera"]["orbit"][16].erase(6); }},
        {"focus of two", [](json& r) { r["camera"]["focus"].erase(2); }},
        {"yaw a string", [](json& r) { r["camera"]["yaw"] = "0.5"; }},
        {"up without fov", [](json& r) { r["camera"].erase("fov"); }},
        {"blendFrom of three", [](json& r) { r["camera"]["blendFrom"].erase(3); }},
        {"blendFrom without blendOut", [](json& r) { r["camera"].erase("blendOut"); }},
        {"spline follower short", [](json& r) { r["camera"]["spline"]["camera"].erase(7); }},
        {"spline target a string", [](json& r) { r["camera"]["spline"]["target"] = json::array({"x"}); }},
        {"spline fov short", [](json& r) { r["camera"]["spline"]["fov"].erase(5); }},
        {"spline without ended", [](json& r) { r["camera"]["spline"].erase("ended"); }},
        {"hair point of two", [](json& r) { r["hair"][8].erase(2); }},
        {"hair an object", [](json& r) { r["hair"] = json::object(); }},
        {"playerUnit a number", [](json& r) { r["playerUnit"] = 3; }},
        {"submerged a number", [](json& r) { r["submerged"] = 1; }},
        {"no air", [](json& r) { r.erase("air"); }},
        {"one limit list", [](json& r) { r["hingeLimits"].erase(1); }},
        {"limit pair short", [](json& r) { r["hingeLimits"][1][1].erase(1); }},
        {"limitsOff with a string", [](json& r) { r["limitsOff"].push_back("x"); }},
        {"layer of 8", [](json& r) { r["anim"][0].erase(8); r["anim"][0].erase(8); }},
        {"clip name a number", [](json& r) { r["anim"][1][7] = 5; }},
        {"aimTime a string", [](json& r) { r["aimTime"] = "0"; }},
        {"bone a string", [](json& r) { r["bones"][47] = "1"; }},
        {"water element of 8", [](json& r) { r["water"][1].erase(8); }},
        {"water point of two", [](json& r) { r["water"][0][7].erase(0); }},
        {"water not an array", [](json& r) { r["water"] = json::object({{"a", 1}}); }},
        {"damage zone short", [](json& r) { r["waterDamage"][1].erase(2); }},
    };
    // One World takes every refusal: none may leave a trace.
    RuntimeWorld target(false);
    World& w = *target.world;
    w.cameras().startSplineCamera("room", 1, 4, w.cameraViews().spline);
    w.joints().setLowerLimit(1, 0.25f);
    w.water().levelsForTest().modifiers[6] = {};
    w.water().levelsForTest().damage[3] = {1.0f, 2.0f};
    w.units().setPlayerUnit("hall");
    w.bodies().recordRebuild(2, w.bodies().activeObjectCount(), w.bodies().attachmentCount());
    const Observed before(target);
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.what);
        json bad = good;
        c.edit(bad);
        const std::optional<std::string> why = w.loadRuntime(bad);
        ASSERT_TRUE(why.has_value());
        EXPECT_FALSE(why->empty());
        before.expectSame(target);
    }
    // The speed history names itself.
    json nine = good;
    nine["camera"]["orbit"][11].erase(0);
    EXPECT_EQ(w.loadRuntime(nine), "camera speed history is not 10 numbers");
}

TEST(RuntimeSnapshot, ValuesThatAreNotObjectsDoNothing) {
    RuntimeWorld target;
    const Observed before(target);
    for (const json& value : {json(nullptr), json::array({1}), json(3), json("runtime")}) {
        EXPECT_EQ(target.world->loadRuntime(value), std::nullopt);
        before.expectSame(target);
    }
}

TEST(RuntimeSnapshot, OptionalAndMismatchedPartsLoadTheRest) {
    RuntimeWorld source;
    const json good = source.world->saveRuntime();
    const World& from = *source.world;

    {
        SCOPED_TRACE("orbit of 15: channels, last progress and profile reset");
        json r = good;
        r["camera"]["orbit"].erase(17);
        r["camera"]["orbit"].erase(16);
        r["camera"]["orbit"].erase(15);
        RuntimeWorld t(false);
        ASSERT_EQ(t.world->loadRuntime(r), std::nullopt);
        const OrbitCamera& o = t.world->cameras().orbitCamera();
        EXPECT_EQ(o.yawChannel, (BehaviourChannel{-1, -1, 0, 0, 0, 0, 0.25f}));
        EXPECT_EQ(o.pitchChannel, (BehaviourChannel{-1, -1, 0, 0, 0, 0, 0.25f}));
        EXPECT_EQ(o.lastProgress, -1.0f);
        EXPECT_EQ(o.profileId, -1);
        EXPECT_EQ(o.profile, from.cameras().orbitCamera().profile);
        EXPECT_EQ(o.anchorMarkup, from.cameras().orbitCamera().anchorMarkup);
    }
    {
        SCOPED_TRACE("hair and bones of other counts stay; the previous bones follow the current");
        json r = good;
        r["hair"].erase(0);
        r["bones"].erase(0);
        RuntimeWorld t(false);
        World& w = *t.world;
        w.pose().playerBonesForTest()[1][3][0] = 7.0f;
        const HairSim hair = w.pose().hair();
        const auto bones = w.pose().playerBones();
        ASSERT_EQ(w.loadRuntime(r), std::nullopt);
        EXPECT_EQ(w.pose().hair(), hair);
        EXPECT_EQ(w.pose().playerBones(), bones);
        EXPECT_EQ(w.pose().previousPlayerBones(), bones);
        expectLayers(t, source); // the rest loaded
        EXPECT_EQ(w.cameras().camera().position, from.cameras().camera().position);
    }
    {
        SCOPED_TRACE("no bones at all: a saved list does not make some");
        RuntimeWorld t(false);
        t.world->pose().playerBonesForTest().clear();
        ASSERT_EQ(t.world->loadRuntime(good), std::nullopt);
        EXPECT_TRUE(t.world->pose().playerBones().empty());
    }
    {
        SCOPED_TRACE("no up, no blendFrom, no zones, no limitsOff, no water");
        json r = good;
        r["camera"].erase("up");
        r["camera"].erase("fov");
        r["camera"].erase("blendFrom");
        r["camera"].erase("blendOut");
        r.erase("waterDamage");
        r.erase("limitsOff");
        r.erase("water");
        RuntimeWorld t(false);
        World& w = *t.world;
        w.cameras().cameraForTest().up = {1.0f, 0.0f, 0.0f};
        w.cameras().cameraForTest().fov = 33.0f;
        w.cameras().setBlendForTest(w.cameras().blendFrom(), 0.4f);
        w.water().levelsForTest().damage[3] = {1.0f, 2.0f};
        w.water().levelsForTest().modifiers[5] = {};
        w.joints().switchLimits(1, false);
        const CameraPose blend = w.cameras().blendFrom();
        ASSERT_EQ(w.loadRuntime(r), std::nullopt);
        EXPECT_EQ(w.cameras().camera().up, glm::vec3(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(w.cameras().camera().fov, 33.0f);
        EXPECT_EQ(w.cameras().previousCamera().up, w.cameras().camera().up);
        EXPECT_EQ(w.cameras().previousCamera().fov, 33.0f);
        EXPECT_EQ(w.cameras().camera().position, from.cameras().camera().position);
        EXPECT_EQ(w.cameras().blendFrom(), blend);
        EXPECT_EQ(w.cameras().blendOut(), 0.4f);
        EXPECT_TRUE(w.water().waterDamage().empty());
        EXPECT_TRUE(w.water().waterModifiers().empty());
        EXPECT_TRUE(w.joints().limitsOff().empty());
        EXPECT_EQ(t.waterTops(), (std::map<int, float>{{5, RuntimeWorld::kUnmodifiedTop}, {6, RuntimeWorld::kUnmodifiedTop}}));
    }
    {
        SCOPED_TRACE("anchor in a unit no longer loaded; clip names the library lost");
        json r = good;
        r["camera"]["orbit"][14] = json::array({"crypt", 0});
        r["anim"][0][0] = "ng_gone";
        RuntimeWorld t(false);
        ASSERT_EQ(t.world->loadRuntime(r), std::nullopt);
        EXPECT_EQ(t.world->cameras().orbitCamera().anchorMarkup, -1);
        EXPECT_EQ(t.world->pose().playerAnim().entries[0].clip, nullptr);
        EXPECT_EQ(t.world->pose().playerAnim().entries[1].next, t.library.findClip("ng_swim"));
    }
    {
        SCOPED_TRACE("an anchor on an object's item");
        RuntimeWorld s;
        s.world->cameras().orbitCameraForTest().anchorMarkup = s.world->markup().objectMarkup().at({RuntimeWorld::kObjectUid, 1});
        const json r = s.world->saveRuntime();
        EXPECT_EQ(r["camera"]["orbit"][14], json::array({"@77", 1}));
        RuntimeWorld t(false);
        ASSERT_EQ(t.world->loadRuntime(r), std::nullopt);
        EXPECT_EQ(t.world->cameras().orbitCamera().anchorMarkup, s.world->cameras().orbitCamera().anchorMarkup);
    }
    {
        SCOPED_TRACE("a layer of 9 entries reads its last flag as false");
        json r = good;
        r["anim"][0].erase(9);
        RuntimeWorld t(false);
        ASSERT_EQ(t.world->loadRuntime(r), std::nullopt);
        EXPECT_FALSE(t.world->pose().playerAnim().entries[0].mirror);
    }
}

TEST(RuntimeSnapshot, SplineCamerasAreRebuiltOnlyFromLoadedRecordsWithKeys) {
    RuntimeWorld source;
    const json good = source.world->saveRuntime();
    const auto load = [&](const std::function<void(json&)>& edit) {
        json r = good;
        edit(r["camera"]["spline"]);
        auto t = std::make_unique<RuntimeWorld>(false);
        // An active camera to release.
        t->world->cameras().startSplineCamera("room", 1, 9, t->world->cameraViews().spline);
        EXPECT_EQ(t->world->loadRuntime(r), std::nullopt);
        return t;
    };
    EXPECT_EQ(load([](json& s) { s = nullptr; })->world->cameras().splineCamera(), nullptr);
    EXPECT_EQ(load([](json& s) { s["unit"] = "crypt"; })->world->cameras().splineCamera(), nullptr);
    EXPECT_EQ(load([](json& s) { s["index"] = 2; })->world->cameras().splineCamera(), nullptr);
    EXPECT_EQ(load([](json& s) { s["index"] = -1; })->world->cameras().splineCamera(), nullptr); // huge unsigned
    {
        auto t = load([](json& s) { s["camera"][5] = 99; }); // segment past the keys: the last key
        ASSERT_TRUE(t->world->cameras().splineCamera());
        const SplineCamera& c = *t->world->cameras().splineCamera();
        EXPECT_EQ(c.path.segment, 2u);
        EXPECT_EQ(c.path.events, &c.records[0].mainSegments.segments[2].events);
    }
    {
        auto t = load([](json& s) { s["target"] = nullptr; }); // a target track but no saved follower
        ASSERT_TRUE(t->world->cameras().splineCamera());
        EXPECT_FALSE(t->world->cameras().splineCamera()->hasTarget);
    }
    {
        // Record 1 has no target track: a saved target follower is ignored.
        auto t = load([](json& s) { s["index"] = 1; });
        ASSERT_TRUE(t->world->cameras().splineCamera());
        EXPECT_EQ(t->world->cameras().splineCamera()->record, &t->world->cameras().splineCamera()->records[1]);
        EXPECT_FALSE(t->world->cameras().splineCamera()->hasTarget);
    }
    {
        // A record whose path lost its keys.
        json r = good;
        RuntimeWorld t(false);
        t.world->units().loadedForTest()[0].cameraRecords[0].mainSegments.segments.clear();
        EXPECT_EQ(t.world->loadRuntime(r), std::nullopt);
        EXPECT_EQ(t.world->cameras().splineCamera(), nullptr);
    }
}

TEST(WaterAndHingeState, RestoresOnlyLimitsAndWaterAndMarksTheBodies) {
    RuntimeWorld source;
    const World& from = *source.world;
    const json saved = from.saveRuntime();
    RuntimeWorld t(false);
    World& w = *t.world;
    const CameraPose camera = w.cameras().camera();
    const std::string unit = w.units().playerUnit();
    w.water().levelsForTest().modifiers[6] = {};
    w.loadWaterAndHingeState(saved);
    EXPECT_EQ(w.joints().hingeLower(), from.joints().hingeLower());
    EXPECT_EQ(w.joints().hingeUpper(), from.joints().hingeUpper());
    EXPECT_EQ(w.joints().limitsOff(), from.joints().limitsOff());
    EXPECT_EQ(w.water().waterModifiers(), from.water().waterModifiers()); // replaced, 6 gone
    EXPECT_EQ(w.water().waterDamage(), from.water().waterDamage());
    EXPECT_EQ(w.bodies().bodyObjectCount(), -1);
    EXPECT_EQ(t.waterTops(), (std::map<int, float>{{5, -120.5f + 256.0f}, {6, RuntimeWorld::kUnmodifiedTop}}));
    EXPECT_EQ(w.cameras().camera(), camera);
    EXPECT_EQ(w.units().playerUnit(), unit);
    EXPECT_FALSE(w.water().submerged());
    EXPECT_EQ(w.cameras().splineCamera(), nullptr);
}

TEST(WaterAndHingeState, ThrowsBeforeChangingAnything) {
    RuntimeWorld source;
    const json good = source.world->saveRuntime();
    const Malformed cases[] = {
        {"no hingeLimits", [](json& r) { r.erase("hingeLimits"); }},
        {"upper limits missing", [](json& r) { r["hingeLimits"].erase(1); }},
        {"bad water element after a good one", [](json& r) { r["water"][1][8] = "up"; }},
        {"bad zone after a good one", [](json& r) { r["waterDamage"][1][2] = nullptr; }},
        {"bad limitsOff", [](json& r) { r["limitsOff"] = json::array({json::array()}); }},
    };
    RuntimeWorld t(false);
    World& w = *t.world;
    w.joints().setLowerLimit(1, 0.25f);
    w.water().levelsForTest().modifiers[6] = {};
    w.water().levelsForTest().damage[3] = {1.0f, 2.0f};
    w.joints().switchLimits(8, false);
    w.bodies().recordRebuild(2, w.bodies().activeObjectCount(), w.bodies().attachmentCount());
    const Observed before(t);
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.what);
        json bad = good;
        c.edit(bad);
        EXPECT_THROW(w.loadWaterAndHingeState(bad), nlohmann::json::exception);
        before.expectSame(t);
        EXPECT_EQ(w.water().waterModifiers().size(), 1u);
        EXPECT_EQ(w.joints().limitsOff(), std::set<int>{8});
    }
}

} // namespace
} // namespace qz::game
