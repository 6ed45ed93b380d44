// Trigger volumes and planes, range watches, the debug outlines, object
// poses and the help hint.
#include "NativeRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include "script/Transforms.h"
#include "transform/EulerMatrix.h"

#include <glm/gtc/matrix_transform.hpp>

namespace qz::script {
namespace {

using test::NativeRig;
using test::num;
using test::obj;
using test::ref;

std::vector<int> kinds(const Runtime& rt, int uid) {
    std::vector<int> k;
    for (const Runtime::EventRecord& e : rt.eventLog())
        if (int(e.b) == uid) k.push_back(int(e.kind));
    return k;
}

TEST(Triggers, PlayerEntersVolumesAndCrossesPlanes) {
    NativeRig rig;
    Runtime& rt = rig.rt();
    Object& volume = rig.object(4);
    volume.kind = ObjectKind::TriggerVolume;
    volume.trigger = {TriggerShape::Box, glm::vec3(50.0f), 0.0f, false};
    volume.position = glm::vec3(0, 0, 200); // the player's point is raised by 200
    Object& plane = rig.object(3);
    plane.kind = ObjectKind::TriggerPlane;
    plane.trigger = {TriggerShape::Plane, glm::vec3(50.0f, 0.0f, 50.0f), 0.0f, false};
    plane.position = glm::vec3(1000, 0, 200);

    const std::vector<std::pair<glm::vec3, std::vector<int>>> steps = {
        {{1000, 10, 0}, {}},          // first tick: no previous position, no crossing
        {{1000, -10, 0}, {4}},        // crossed
        {{0, 0, 0}, {0, 1, 2}},       // first entry
        {{0, 0, 0}, {}},
        {{200, 0, 0}, {3}},           // left
        {{0, 0, 0}, {0, 2}},          // entered again
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        rt.tick({steps[i].first, false, 0});
        std::vector<int> got = kinds(rt, 3);
        const std::vector<int> v = kinds(rt, 4);
        got.insert(got.end(), v.begin(), v.end());
        EXPECT_EQ(got, steps[i].second) << "step " << i;
    }
}

TEST(Triggers, VolumesAreStillTestedAfterTheObjectsAreReordered) {
    // The tick keeps which objects its trigger passes must look at between
    // ticks; a new object order must not leave it looking at the old places.
    NativeRig rig;
    Runtime& rt = rig.rt();
    Object& volume = rig.object(4);
    volume.kind = ObjectKind::TriggerVolume;
    volume.trigger = {TriggerShape::Box, glm::vec3(50.0f), 0.0f, false};
    volume.position = glm::vec3(0, 0, 200); // the player's point is raised by 200
    rt.tick({{1000, 0, 0}, false, 0});
    EXPECT_TRUE(kinds(rt, 4).empty());

    rt.savedState().restoreOrder = {4, 5, 1, 2, 3};
    rt.sortObjects();
    ASSERT_EQ(rt.objects().front().uid, 4);
    rt.tick({{0, 0, 0}, false, 0});
    EXPECT_EQ(kinds(rt, 4), (std::vector<int>{0, 1, 2}));
    rt.tick({{1000, 0, 0}, false, 0});
    EXPECT_EQ(kinds(rt, 4), (std::vector<int>{3}));
}

TEST(Triggers, AVolumeOrPlaneTurnedBetweenTicksIsTestedInItsNewFrame) {
    // A long thin box along local x around the raised player, and a plane
    // facing local y 1,000 away: each tick may turn either; the tests must
    // use the angles of that tick, never a frame kept from earlier ones.
    NativeRig rig;
    Runtime& rt = rig.rt();
    Object& volume = rig.object(4);
    volume.kind = ObjectKind::TriggerVolume;
    volume.trigger = {TriggerShape::Box, glm::vec3(50.0f, 5.0f, 5.0f), 0.0f, false};
    volume.position = glm::vec3(0, 0, 200);
    Object& plane = rig.object(3);
    plane.kind = ObjectKind::TriggerPlane;
    plane.trigger = {TriggerShape::Plane, glm::vec3(50.0f, 0.0f, 50.0f), 0.0f, false};
    plane.position = glm::vec3(1000, 0, 200);
    const float quarter = float(M_PI / 2);
    struct Step {
        glm::vec3 player;
        float volumeTurn, planeTurn; ///< about z
        std::vector<int> events;     ///< the plane's, then the volume's
    };
    const Step steps[] = {
        {{40, 0, 0}, 0.0f, 0.0f, {0, 1, 2}},       // inside along x
        {{40, 0, 0}, quarter, 0.0f, {3}},          // turned: the box lies along y now
        {{0, 40, 0}, quarter, 0.0f, {0, 2}},       // and holds the player along y
        {{0, 40, 0}, -0.0f, 0.0f, {3}},            // turned back (by another zero)
        {{1010, 10, 0}, 0.0f, 0.0f, {}},           // in front of the plane
        {{1010, -10, 0}, 0.0f, quarter, {}},       // across y, but the turned plane faces x
        {{990, -10, 0}, 0.0f, quarter, {4}},       // across x: crossed in its new frame
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        rig.object(4).angles = {0.0f, 0.0f, steps[i].volumeTurn};
        rig.object(3).angles = {0.0f, 0.0f, steps[i].planeTurn};
        rt.tick({steps[i].player, false, 0});
        std::vector<int> got = kinds(rt, 3);
        const std::vector<int> v = kinds(rt, 4);
        got.insert(got.end(), v.begin(), v.end());
        EXPECT_EQ(got, steps[i].events) << "step " << i;
    }
}

TEST(Triggers, TrackedObjectsEnterAndLeaveVolumes) {
    NativeRig rig;
    Runtime& rt = rig.rt();
    Object& volume = rig.object(4);
    volume.kind = ObjectKind::TriggerVolume;
    volume.trigger = {TriggerShape::Box, glm::vec3(10.0f), 0.0f, false};
    ASSERT_TRUE(rig.call("triggervolumebase", 0, ref(4, test::kPlain), {obj(5)}).ok);
    ASSERT_TRUE(rig.call("triggervolumebase", 0, ref(4, test::kPlain), {obj(5)}).ok);
    ASSERT_TRUE(rig.call("triggervolumebase", 0, ref(4, test::kPlain), {obj(rig.playerUid())}).ok);
    EXPECT_EQ(rig.object(4).added, std::vector<int32_t>{5}) << "listed once; the player only flags tracking";
    EXPECT_TRUE(rig.object(4).tracksPlayer);
    for (int uid : {3, 5}) {
        rig.object(uid).modelFlag = true;
        rig.object(uid).position = glm::vec3(100, 0, 0);
    }
    rt.tick({glm::vec3(5000.0f), false, 0});
    EXPECT_TRUE(rig.object(4).holds.empty());
    rig.object(5).position = glm::vec3(0.0f);
    rig.object(3).offset = glm::vec3(-95, 0, 0); // its point: position + offset
    rt.tick({glm::vec3(5000.0f), false, 0});
    EXPECT_EQ(rig.object(4).holds, (std::set<int32_t>{3, 5}));
    EXPECT_TRUE(rig.object(5).hasLastAt);
    EXPECT_EQ(rig.object(5).lastAt, glm::vec3(0.0f));
    // A tracked object that dies inside gets no leave event and stays held.
    rig.object(5).dead = true;
    rig.object(5).position = glm::vec3(100, 0, 0);
    rt.tick({glm::vec3(5000.0f), false, 0});
    EXPECT_EQ(rig.object(4).holds, (std::set<int32_t>{3, 5}));
    rig.object(3).offset = glm::vec3(0.0f);
    rt.tick({glm::vec3(5000.0f), false, 0});
    EXPECT_EQ(rig.object(4).holds, std::set<int32_t>{5});
    ASSERT_TRUE(rig.call("triggervolumebase", 1, ref(4, test::kPlain), {obj(5)}).ok);
    EXPECT_TRUE(rig.object(4).added.empty());
    EXPECT_TRUE(rig.object(4).holds.empty());
}

TEST(Triggers, RangeWatches) {
    NativeRig rig;
    Runtime& rt = rig.rt();
    rig.call("limit", 3, ref(1, test::kPlain), {num(0), test::real(0.0f), test::real(1.0f), num(7)});
    const JointState::Limit& limit = rig.object(1).joint->limits.at(0);
    struct Row {
        float value;
        bool inside;
    };
    for (const Row row : std::vector<Row>{{0.5f, true}, {2.0f, false}, {1.0f, true}, {0.0f, true}, {-0.0001f, false},
                                          {std::nanf(""), false}, {0.25f, true}}) {
        rt.updateRangeWatches(1, row.value);
        EXPECT_EQ(limit.inside, row.inside) << row.value;
    }
    EXPECT_EQ(rig.object(1).joint->value, 0.25f);
    rt.updateRangeWatches(99, 3.0f); // no object: nothing
    rt.updateRangeWatches(3, 3.0f);  // no joint: nothing
    EXPECT_FALSE(rig.object(3).joint);
}

TEST(Triggers, DebugLinesOutlineEveryShape) {
    NativeRig rig;
    Runtime& rt = rig.rt();
    const float yaw = 0.7f;
    Object& sphere = rig.object(1);
    sphere.kind = ObjectKind::TriggerVolume;
    sphere.trigger = {TriggerShape::Sphere, glm::vec3(0.0f), 4.0f, false};
    sphere.position = glm::vec3(10, 20, 30);
    Object& box = rig.object(3);
    box.kind = ObjectKind::TriggerVolume;
    box.trigger = {TriggerShape::Box, glm::vec3(1, 2, 3), 0.0f, false};
    box.angles = glm::vec3(0, 0, yaw);
    box.inside = true;
    Object& plane = rig.object(4);
    plane.kind = ObjectKind::TriggerPlane;
    plane.trigger = {TriggerShape::Plane, glm::vec3(5, 0, 6), 0.0f, false};
    const std::vector<Runtime::DebugLine> lines = rt.triggerDebugLines();
    ASSERT_EQ(lines.size(), 72u + 12u + 5u);
    for (size_t i = 0; i < 72; ++i) {
        EXPECT_EQ(lines[i].colour, 0xFF00C0FFu);
        EXPECT_NEAR(glm::length(lines[i].from - sphere.position), 4.0f, 1e-4f);
        EXPECT_NEAR(glm::length(lines[i].to - lines[i].from), 2 * 4.0 * std::sin(M_PI / 24), 1e-4);
    }
    EXPECT_NEAR(glm::length(lines[23].to - lines[0].from), 0.0f, 1e-4f) << "each circle closes";
    std::map<int, int> edgeLengths;
    for (size_t i = 72; i < 84; ++i) {
        EXPECT_EQ(lines[i].colour, 0xFF00FF00u) << "occupied";
        ++edgeLengths[int(std::lround(glm::length(lines[i].to - lines[i].from)))];
        // Brute force: the local end points lie on the corners of the box.
        const glm::mat3 r = transform::eulerMatrix({0.0f, 0.0f}, yaw);
        const glm::vec3 local = glm::transpose(r) * lines[i].from;
        EXPECT_NEAR(std::fabs(local.x), 1.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(local.y), 2.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(local.z), 3.0f, 1e-5f);
    }
    EXPECT_EQ(edgeLengths, (std::map<int, int>{{2, 4}, {4, 4}, {6, 4}}));
    for (size_t i = 84; i < 89; ++i) EXPECT_EQ(lines[i].colour, 0xFFFF00FFu);
    EXPECT_EQ(lines[88].from, glm::vec3(-5, 0, -6));
    EXPECT_EQ(lines[88].to, glm::vec3(5, 0, 6)) << "the diagonal";
}

/// Rx·Ry·Rz rotation about z in double.
glm::dmat4 rotZ(double a) { return glm::rotate(glm::dmat4(1.0), a, glm::dvec3(0, 0, 1)); }
glm::dmat4 move(glm::dvec3 t) { return glm::translate(glm::dmat4(1.0), t); }

/// A channel's value at `seconds`, evaluated in double from the sampling rule:
/// frame i at (i + 1) frame times, linear between, the last frame before
/// frame 0 when looping, clamped otherwise.
double channelAt(const std::vector<float>& f, double frameTime, bool loop, double seconds) {
    const double length = frameTime * double(f.size());
    if (loop) {
        const double t = std::fmod(seconds, length);
        if (t < frameTime) return f.back() + (f[0] - double(f.back())) * (t / frameTime);
        const double u = t / frameTime - 1.0;
        const size_t i = size_t(u);
        return f[i] + (f[std::min(i + 1, f.size() - 1)] - double(f[i])) * (u - double(i));
    }
    const double t = std::clamp(seconds, 0.0, length);
    if (t <= frameTime) return f[0];
    const double u = t / frameTime - 1.0;
    const size_t i = std::min(size_t(u), f.size() - 1);
    if (i + 1 >= f.size()) return f.back();
    return f[i] + (f[i + 1] - double(f[i])) * (u - double(i));
}

TEST(Poses, SwitchClipsAgainstADoublePrecisionEvaluation) {
    NativeRig rig;
    Object& o = rig.object(5);
    auto skeleton = std::make_shared<scene::Skeleton>();
    skeleton->bones = {{-1, {1, 2, 3}}, {0, {0, 5, 0}}};
    const std::vector<float> tx = {10, 20, 40}, angle = {0.0f, 0.5f, 1.0f};
    anim::Clip clip;
    clip.frameCount = 3;
    clip.frameTicks = 100;
    clip.tracks.resize(2);
    clip.tracks[0].channels[6] = tx;
    clip.tracks[1].channels[2] = angle;
    o.clips = std::make_shared<std::vector<anim::Clip>>(std::vector<anim::Clip>{clip, clip});
    o.skeleton = skeleton;
    const double ft = 100.0 / 3000.0;

    const auto reference = [&](bool loop, double t, const glm::dmat4& w) {
        const glm::dmat4 b0 = move({channelAt(tx, ft, loop, t), 2, 3});
        const glm::dmat4 b1 = b0 * move({0, 5, 0}) * rotZ(channelAt(angle, ft, loop, t));
        return std::vector<glm::dmat4>{w * b0 * move({-1, -2, -3}), w * b1 * move({-1, -7, -3})};
    };
    const auto expectNear = [](const std::vector<glm::mat4>& got, const std::vector<glm::dmat4>& want, const std::string& what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t m = 0; m < got.size(); ++m)
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[m][c][r], want[m][c][r], 1e-4) << what << " bone " << m;
    };

    o.state = 0;
    EXPECT_FALSE(rig.rt().objectBoneMatrices(o)) << "state 0: no pose, identity W: drawn without one";
    for (const double t : {0.0, 0.05, 1.5 * ft, 2.25 * ft, 0.1 + 0.5 * ft}) {
        for (const int state : {1, 2}) {
            o.state = state;
            o.t = t;
            const auto got = rig.rt().objectBoneMatrices(o);
            ASSERT_TRUE(got);
            expectNear(*got, reference(state == 2, t, glm::dmat4(1.0)), "state " + std::to_string(state) + " t " + std::to_string(t));
        }
    }
    // With a marker entry and a motion, the pose is carried by W.
    o.motion = glm::translate(glm::mat4(1.0f), glm::vec3(7, 8, 9));
    o.state = 1;
    o.t = 1.5 * ft;
    vm::Value at = obj(3);
    at.number = -1;
    ASSERT_TRUE(rig.call("instance", 23, ref(5, test::kPlain), {at}).ok);
    expectNear(*rig.rt().objectBoneMatrices(rig.object(5)), reference(false, o.t, move({7, 8, 9})), "carried");
}

TEST(Poses, WorldMatrixWithoutAPose) {
    NativeRig rig;
    Runtime& rt = rig.rt();
    Object o = std::move(rig.object(1));
    EXPECT_FALSE(rt.objectBoneMatrices(o)) << "identity, no offset, no records, no clip";
    o.offset = glm::vec3(0.0f);
    EXPECT_FALSE(rt.objectBoneMatrices(o));
    o.offset = glm::vec3(1, 0, 0);
    ASSERT_TRUE(rt.objectBoneMatrices(o));
    EXPECT_EQ(*rt.objectBoneMatrices(o), std::vector<glm::mat4>{glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0))});
    o.offset = glm::vec3(std::nanf(""), 0, 0);
    EXPECT_TRUE(rt.objectBoneMatrices(o)) << "a NaN offset is not 0";
    o.offset = glm::vec3(0.0f);
    o.motion = glm::translate(glm::mat4(1.0f), glm::vec3(0, 2, 0));
    EXPECT_EQ(*rt.objectBoneMatrices(o), std::vector<glm::mat4>{o.motion});
    o.angles = glm::vec3(0, 0, float(M_PI / 2));
    o.offset = glm::vec3(1, 0, 0);
    const glm::mat4 w = glm::translate(glm::mat4(1.0f), transform::eulerMatrix({0, 0}, float(M_PI / 2)) * glm::vec3(1, 0, 0)) * o.motion;
    const glm::mat4 record = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    o.records = {record, glm::mat4(1.0f)};
    EXPECT_EQ(*rt.objectBoneMatrices(o), (std::vector<glm::mat4>{w * record, w}));
}

TEST(Poses, OneMatrixIsThatOfTheWholeListBitForBit) {
    NativeRig rig;
    Runtime& rt = rig.rt();
    Object o = std::move(rig.object(1));
    // Without a pose or world matrix: nothing, as for the whole list.
    EXPECT_FALSE(rt.objectBoneMatrix(o, 0));
    o.angles = glm::vec3(0.3f, -0.2f, 1.1f);
    o.motion = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0, 2, 0)), 0.7f, glm::vec3(0, 0, 1));
    const std::vector<glm::mat4> records = {glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)),
                                            glm::translate(glm::mat4(1.0f), glm::vec3(1, -3, 5)),
                                            glm::rotate(glm::mat4(1.0f), 1.3f, glm::vec3(1, 1, 0))};
    struct Case {
        const char* what;
        glm::vec3 offset;
        std::vector<glm::mat4> records;
    };
    const Case cases[] = {
        {"held pose, no offset", glm::vec3(0.0f), records},
        {"held pose moved by a turned offset", glm::vec3(1.5f, 0.25f, -4.0f), records},
        {"no pose: the world matrix alone", glm::vec3(1.0f, 0.0f, 0.0f), {}},
    };
    for (const Case& c : cases) {
        o.offset = c.offset;
        o.records = c.records;
        const std::vector<glm::mat4> all = *rt.objectBoneMatrices(o);
        // A negative segment or one past the end takes the last matrix.
        for (const int segment : {0, 1, 2, 3, 40, -1}) {
            const size_t expected = segment < 0 ? all.size() - 1 : std::min(size_t(segment), all.size() - 1);
            const std::optional<glm::mat4> one = rt.objectBoneMatrix(o, segment);
            ASSERT_TRUE(one) << c.what;
            EXPECT_EQ(std::memcmp(&*one, &all[expected], sizeof(glm::mat4)), 0) << c.what << " segment " << segment;
        }
    }
}

TEST(Poses, HintNames) {
    struct Row {
        std::string text;
        std::string hint;
    };
    for (const Row& row : std::vector<Row>{{"hint_ab", "hint_ab"}, {"hint_abc", ""}, {"hint", ""}, {"Hint_ab", ""}, {"xhint_a", ""}}) {
        NativeRig rig;
        EXPECT_EQ(rig.rt().currentHintName(), "");
        // The global instance of the lamp class of the unit's program.
        const std::shared_ptr<vm::Instance> g = rig.rt().globalInstance(rig.instance(1).program, 101);
        ASSERT_TRUE(g);
        g->strings[4] = "other";
        g->strings[8] = row.text;
        EXPECT_EQ(rig.rt().currentHintName(), row.hint) << row.text;
    }
}

} // namespace
} // namespace qz::script

namespace qz::script {
namespace {

TEST(Triggers, ContainsMatchesABruteForceTestOfTheRotatedBoxFaces) {
    const TriggerShape box{TriggerShape::Box, glm::vec3(3.0f, 1.5f, 2.0f), 0.0f, false};
    const glm::vec3 centre(5.0f, -2.0f, 7.0f);
    uint32_t seed = 12345;
    const auto random = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    int inside = 0, tested = 0;
    for (int shape = 0; shape < 8; ++shape) {
        const glm::vec3 angles(random(-3, 3), random(-3, 3), random(-3, 3));
        // The world corners, then each face as the plane through three of its
        // corners with its normal pointing away from the centre.
        const glm::dmat3 r(transform::eulerMatrix({angles.x, angles.y}, angles.z));
        const auto corner = [&](int c) {
            const glm::dvec3 e(box.extents);
            return glm::dvec3(centre) + r * glm::dvec3(c & 1 ? e.x : -e.x, c & 2 ? e.y : -e.y, c & 4 ? e.z : -e.z);
        };
        struct Face {
            glm::dvec3 at, normal;
        };
        std::vector<Face> faces;
        for (const int bit : {1, 2, 4})
            for (const int side : {0, bit}) {
                const int others[2] = {bit == 1 ? 2 : 1, bit == 4 ? 2 : 4};
                const glm::dvec3 a = corner(side), b = corner(side | others[0]), c = corner(side | others[1]);
                glm::dvec3 n = glm::normalize(glm::cross(b - a, c - a));
                if (glm::dot(n, a - glm::dvec3(centre)) < 0) n = -n;
                faces.push_back({a, n});
            }
        for (int k = 0; k < 400; ++k) {
            const glm::vec3 p = centre + glm::vec3(random(-4, 4), random(-4, 4), random(-4, 4));
            double worst = -1e9;
            for (const Face& f : faces) worst = std::max(worst, glm::dot(glm::dvec3(p) - f.at, f.normal));
            if (std::fabs(worst) < 1e-3) continue; // too close to a face for float
            const bool reference = worst <= 0.0;
            EXPECT_EQ(triggerContains(box, centre, angles, p), reference) << shape << " " << k;
            inside += reference;
            ++tested;
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(tested - inside, 100);
}

} // namespace
} // namespace qz::script
