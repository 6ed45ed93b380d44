#include "viewer/AnimPreview.h"

#include "RecordingRenderer.h"
#include "ViewerFixture.h"

#include "support/anim/Animation.h"
#include "support/archive/Drm.h"
#include "support/archive/ObjectData.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::viewer {
namespace {

constexpr const char* kAnims = "pc-w\\anims.drm";     ///< the list below, no animation of id 0
constexpr const char* kAnimsZero = "pc-w\\anims0.drm"; ///< the same with an animation of id 0
constexpr const char* kPlain = "pc-w\\plain.drm";      ///< one general section, no object
constexpr const char* kBroken = "pc-w\\broken.drm";    ///< not a section file

testkit::AnimSection clipOf(uint16_t frames, uint16_t ticks) {
    testkit::AnimSection a;
    a.frameCount = frames;
    a.frameTicks = ticks;
    a.bones.resize(1);
    a.bones[0].channels[6] = testkit::AnimChannel::constant(5.0f); // translation x
    return a;
}

/// An object whose list has 13 entries: "idle" (10), "open" (11, whose
/// section does not decode), an unnamed one (-2, no section), "n3" ... "n11"
/// (ids 23 to 31, no sections) and "turn" (112) at position 12; there is
/// also an animation of id 12 that the list does not name.
testkit::DrmFile animsFile(bool withZero) {
    testkit::ObjectData object;
    object.animations = {{10, "idle"}, {11, "open"}, {-2, std::nullopt}};
    for (int16_t j = 3; j < 12; ++j) object.animations.push_back({int16_t(20 + j), "n" + std::to_string(j)});
    object.animations.push_back({112, "turn"});
    testkit::DrmFile file = testkit::objectDrm(object);
    testkit::AnimSection bad = clipOf(4, 100);
    bad.sectionCount = 2;
    file.sections.push_back(testkit::animationDrmSection(10, clipOf(4, 100)));
    file.sections.push_back(testkit::animationDrmSection(11, bad));
    file.sections.push_back(testkit::animationDrmSection(12, clipOf(3, 1000)));
    file.sections.push_back(testkit::animationDrmSection(112, clipOf(6, 1000)));
    if (withZero) file.sections.push_back(testkit::animationDrmSection(0, clipOf(2, 3000)));
    return file;
}

const std::filesystem::path& animInstall() {
    static const struct Install {
        testkit::TempDir dir;
        Install() {
            testkit::DrmFile plain;
            plain.sections.push_back(testkit::DrmSection{.type = 0, .id = 1, .data = std::vector<uint8_t>(16, 0)});
            testkit::writeArchive(dir / "bigfile.000", {{kAnims, testkit::writeDrm(animsFile(false))},
                                                        {kAnimsZero, testkit::writeDrm(animsFile(true))},
                                                        {kPlain, testkit::writeDrm(plain)},
                                                        {kBroken, {'n', 'o', 't', ' ', 'a', ' ', 'D', 'R', 'M'}}});
        }
    } install;
    return install.dir.path();
}

struct Queried {
    AnimQuery query;
    std::string out, err;
};

Queried query(const std::string& drm, const std::string& selector, bool list = false,
              std::filesystem::path gameDir = animInstall()) {
    ViewerOptions o;
    o.gameDir = std::move(gameDir);
    o.drm = drm;
    o.anim = selector;
    o.animList = list;
    Queried q;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    q.query = runAnimQuery(o);
    q.err = ::testing::internal::GetCapturedStderr();
    q.out = ::testing::internal::GetCapturedStdout();
    return q;
}

TEST(AnimPreview, ListTable) {
    const Queried q = query(kAnims, "#99", true); // with --anim-list the selector is not examined
    ASSERT_EQ(q.query.exitStatus, 0) << q.err;
    EXPECT_EQ(q.err, "");
    std::string want = "index\tid\tkeys\tseconds\tname\n"
                       "#0\t10\t4\t0.13\tidle\n"
                       "#1\t11\t-\t-\topen (section count 2 (only 1 supported))\n"
                       "#2\t4294967294\t0\t0.00\t\n";
    for (int j = 3; j < 12; ++j)
        want += "#" + std::to_string(j) + "\t" + std::to_string(20 + j) + "\t0\t0.00\tn" + std::to_string(j) + "\n";
    want += "#12\t112\t6\t2.00\tturn\n";
    EXPECT_EQ(q.out, want);

    const Queried plain = query(kPlain, "", true);
    EXPECT_EQ(plain.query.exitStatus, 0);
    EXPECT_EQ(plain.out, "index\tid\tkeys\tseconds\tname\n");
}

TEST(AnimPreview, SelectorsChooseClips) {
    struct Case {
        const char* drm;
        const char* selector;
        const char* label;
        uint16_t frames;
    };
    const Case cases[] = {
        {kAnims, "#12", "anim 112 'turn'", 6}, // a position, whatever its id
        {kAnims, "12", "anim 12", 3},          // an id the list does not hold, still played
        {kAnims, "10", "anim 10 'idle'", 4},
        {kAnims, "#0", "anim 10 'idle'", 4},
        {kAnims, "idle", "anim 10 'idle'", 4},
        {kAnims, "turn", "anim 112 'turn'", 6},
        {kAnimsZero, "IDLE", "anim 0", 2}, // no such name: id 0
        {testkit::sample::kRunner, "run", "anim 3501 'run'", 8},
    };
    for (const Case& c : cases) {
        const std::filesystem::path dir =
            std::string_view(c.drm) == testkit::sample::kRunner ? test::viewerInstall() : animInstall();
        const Queried q = query(c.drm, c.selector, false, dir);
        ASSERT_FALSE(q.query.exitStatus) << c.selector << ": " << q.err;
        EXPECT_EQ(q.query.label, c.label) << c.selector;
        EXPECT_EQ(q.query.clip.frameCount, c.frames) << c.selector;
        EXPECT_EQ(q.out + q.err, "") << c.selector;
    }
}

TEST(AnimPreview, QueryFailures) {
    struct Case {
        std::string gameDir;
        const char* drm;
        const char* selector;
        int status;
        std::string message;
    };
    const std::string dir = animInstall().string();
    const Case cases[] = {
        {"", kAnims, "1", 2, "qz-viewer: --anim/--anim-list need --game-dir and --drm\n"},
        {dir, "", "1", 2, "qz-viewer: --anim/--anim-list need --game-dir and --drm\n"},
        {dir, "pc-w\\none.drm", "1", 2, "qz-viewer: pc-w\\none.drm not in bigfile\n"},
        {dir, kAnims, "#13", 2, "qz-viewer: --anim #13: list has 13 entries\n"},
        {dir, kAnims, "#-1", 2, "qz-viewer: --anim #-1: list has 13 entries\n"},
        {dir, kAnims, "IDLE", 2, "qz-viewer: --anim IDLE: no such animation in pc-w\\anims.drm\n"},
        {dir, kAnims, "23", 2, "qz-viewer: --anim 23: no such animation in pc-w\\anims.drm\n"},
        {dir, kPlain, "#0", 2, "qz-viewer: --anim #0: list has 0 entries\n"},
        {dir, kAnims, "open", 1, "qz-viewer: --anim: section count 2 (only 1 supported)\n"},
    };
    for (const Case& c : cases) {
        const Queried q = query(c.drm, c.selector, false, c.gameDir);
        EXPECT_EQ(q.query.exitStatus, c.status) << c.drm << " " << c.selector;
        EXPECT_EQ(q.err, c.message) << c.drm << " " << c.selector;
        EXPECT_EQ(q.out, "");
    }
    // Errors of the archive set and the parser end with status 1 as well.
    for (const auto& [gameDir, drm] : {std::pair{dir + "/missing", kAnims}, std::pair{dir, kBroken}}) {
        const Queried q = query(drm, "1", false, gameDir);
        EXPECT_EQ(q.query.exitStatus, 1) << gameDir << " " << drm;
        EXPECT_EQ(q.err.rfind("qz-viewer: --anim: ", 0), 0u) << q.err;
    }
}

TEST(AnimPreview, OverlayLineLoopsTheTime) {
    anim::Clip clip;
    clip.frameCount = 20;
    clip.frameTicks = 300; // 2 seconds
    EXPECT_EQ(clipSeconds(clip), 2.0);
    EXPECT_EQ(animOverlayLine(clip, "anim 7 'walk'", 2.5), "anim 7 'walk' | 20 keys | t 0.50 / 2.00 s (looping)");
    EXPECT_EQ(animOverlayLine(clip, "anim 7", -0.5), "anim 7 | 20 keys | t -0.50 / 2.00 s (looping)");
    EXPECT_EQ(animLabel({4294967294u, ""}), "anim 4294967294");
}

/// A vertex at `p` bound wholly to bone `bone`.
void addSkinnedVertex(scene::Mesh& m, glm::vec3 p, uint16_t bone) {
    scene::Vertex v;
    v.position = p;
    m.vertices.push_back(v);
    m.skinWeights.push_back({{bone, 0, 0, 0}, {255, 0, 0, 0}});
}

TEST(AnimPreview, PosesSkinnedMeshesWithASkeleton) {
    const std::vector<uint8_t> bytes = testkit::writeAnimation(clipOf(4, 100)); // root moved to x = 5
    const anim::Clip clip = anim::decodeClip(bytes.data(), bytes.size());

    scene::SceneData s;
    scene::Skeleton skeleton;
    skeleton.bones = {scene::Bone{-1, glm::vec3(0.0f)}, scene::Bone{0, glm::vec3(0, 0, 1)}};
    s.skeletons = {skeleton};
    s.meshes.resize(5);
    addSkinnedVertex(s.meshes[0], {1, 2, 3}, 0);
    addSkinnedVertex(s.meshes[0], {0, 0, 1}, 1);
    s.meshes[0].skeleton = 0;
    s.meshes[1].vertices.resize(3); // rigid
    s.meshes[1].skeleton = 0;
    addSkinnedVertex(s.meshes[2], {1, 1, 1}, 0); // no skeleton
    addSkinnedVertex(s.meshes[3], {1, 1, 1}, 0);
    s.meshes[3].skeleton = 1; // beyond the skeletons
    addSkinnedVertex(s.meshes[4], {1, 1, 1}, 0);
    s.meshes[4].skeleton = 0;

    test::Recording rec;
    test::RecordingRenderer renderer(rec);
    renderer.uploadScene(s);
    rec.vertexCounts[4] = 7; // uploaded with another vertex count: refused
    std::vector<scene::Vertex> buffer;
    EXPECT_EQ(poseAnimatedMeshes(clip, s, renderer, buffer, 0.25), 1u);
    ASSERT_EQ(rec.updates.size(), 2u);
    EXPECT_EQ(rec.updates[0].mesh, 0u);
    EXPECT_EQ(rec.updates[1].mesh, 4u);
    ASSERT_EQ(rec.updates[0].vertices.size(), 2u);
    EXPECT_EQ(rec.updates[0].vertices[0].position, glm::vec3(6, 2, 3));
    EXPECT_EQ(rec.updates[0].vertices[1].position, glm::vec3(5, 0, 1)); // the child bone follows
    EXPECT_EQ(rec.updates[1].vertices[0].position, glm::vec3(6, 1, 1));
    EXPECT_EQ(s.meshes[0].vertices[0].position, glm::vec3(1, 2, 3)); // the scene is left as it was
}

} // namespace
} // namespace qz::viewer
