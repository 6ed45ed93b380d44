#include "viewer/ViewerScene.h"

#include "ViewerFixture.h"

#include "support/sample/SampleObjects.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::viewer {
namespace {

using test::viewerInstall;

/// The door's trigger volume: an object file with no model (never drawn).
const std::string kTriggerVolume = std::string("pc-w\\") + testkit::sample::kDoorTriggerName + ".drm";

ViewerOptions optionsFor(std::string drm, bool level = false) {
    ViewerOptions o;
    o.gameDir = viewerInstall();
    o.drm = std::move(drm);
    o.level = level;
    return o;
}

struct Loaded {
    scene::SceneData scene;
    std::string description;
    std::string errors; ///< standard error during the load
};

Loaded load(const ViewerOptions& options) {
    Loaded out;
    ::testing::internal::CaptureStderr();
    out.scene = loadViewerScene(options, out.description);
    out.errors = ::testing::internal::GetCapturedStderr();
    return out;
}

/// The placeholder scene: its 26 meshes and the flag.
void expectPlaceholder(const scene::SceneData& s) {
    EXPECT_TRUE(s.flag);
    EXPECT_EQ(s.meshes.size(), 26u);
    EXPECT_EQ(s.textures.size(), 3u);
}

TEST(ViewerScene, WithoutADrmThePlaceholder) {
    const Loaded l = load(ViewerOptions());
    EXPECT_EQ(l.description, "PLACEHOLDER SCENE (no --drm given; synthetic checker cubes, no game data)");
    expectPlaceholder(l.scene);
    EXPECT_TRUE(l.scene.warnings.empty());
    EXPECT_EQ(l.errors, "");
}

TEST(ViewerScene, FailuresFallBackToThePlaceholderWithOneWarning) {
    struct Case {
        ViewerOptions options;
        std::string reason;
    };
    ViewerOptions noGameDir;
    noGameDir.drm = "pc-w\\x.drm";
    ViewerOptions noInstall = optionsFor("pc-w\\x.drm");
    noInstall.gameDir = viewerInstall() / "missing";
    const Case cases[] = {
        {noGameDir, "--drm needs --game-dir"},
        {optionsFor("pc-w\\x.drm"), "not in bigfile: pc-w\\x.drm"},
        {optionsFor("pc-w\\x.drm", true), "not in bigfile: pc-w\\x.drm"},
        // A trigger volume's object file holds no model.
        {optionsFor(kTriggerVolume), "no meshes or textures decoded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.drm + " in " + c.options.gameDir.string());
        const Loaded l = load(c.options);
        EXPECT_EQ(l.description, "PLACEHOLDER SCENE (loading " + c.options.drm + " failed)");
        expectPlaceholder(l.scene);
        ASSERT_EQ(l.scene.warnings.size(), 1u);
        EXPECT_EQ(l.scene.warnings[0], "loading " + c.options.drm + " failed: " + c.reason);
    }
    // A missing archive fails in the archive set with its own message.
    const Loaded l = load(noInstall);
    ASSERT_EQ(l.scene.warnings.size(), 1u);
    EXPECT_EQ(l.scene.warnings[0].rfind("loading pc-w\\x.drm failed: ", 0), 0u) << l.scene.warnings[0];
    EXPECT_GT(l.scene.warnings[0].size(), std::string("loading pc-w\\x.drm failed: ").size());
}

TEST(ViewerScene, AnEmptyBuildPrintsItsOwnWarnings) {
    const Loaded l = load(optionsFor(kTriggerVolume));
    EXPECT_NE(l.errors.find(std::string("qz-viewer: warning: ") + kTriggerVolume + ": "), std::string::npos)
        << l.errors;
    EXPECT_NE(l.errors.find("not used by the scene loader\n"), std::string::npos) << l.errors;
}

TEST(ViewerScene, AModelKeepsEveryMesh) {
    const Loaded l = load(optionsFor(testkit::sample::kRunner));
    EXPECT_EQ(l.description, std::string(testkit::sample::kRunner) + " (original game assets)");
    EXPECT_FALSE(l.scene.flag);
    EXPECT_EQ(l.scene.meshes.size(), 3u);
    EXPECT_EQ(l.scene.textures.size(), 2u);
    EXPECT_EQ(l.errors, "");
}

TEST(ViewerScene, ALevelUnit) {
    const Loaded l = load(optionsFor(testkit::sample::kUnit, true));
    EXPECT_EQ(l.description, std::string(testkit::sample::kUnit) + " (original game assets)");
    EXPECT_FALSE(l.scene.flag);
    EXPECT_FALSE(l.scene.meshes.empty());
    bool intro = false;
    for (const scene::Mesh& m : l.scene.meshes) {
        EXPECT_FALSE(isDormantOrModelPart(m)) << m.name;
        intro = intro || m.name.find(" @intro 11") != std::string::npos;
    }
    EXPECT_TRUE(intro) << "the runner's intro is drawn";
}

TEST(ViewerScene, DormantObjectsOnlyGiveATextureGallery) {
    const Loaded l = load(optionsFor(testkit::viewer_units::kDormantUnit, true));
    EXPECT_EQ(l.description, std::string("REAL TEXTURES from ") + testkit::viewer_units::kDormantUnit +
                                 " on PLACEHOLDER quads (no meshes decoded)");
    EXPECT_TRUE(l.scene.flag);
    ASSERT_EQ(l.scene.textures.size(), 2u); // the runner's two textures
    ASSERT_EQ(l.scene.meshes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(l.scene.meshes[i].name, "placeholder:texture-gallery-quad for " + l.scene.textures[i].name);
        ASSERT_EQ(l.scene.meshes[i].subMeshes.size(), 1u);
        EXPECT_EQ(l.scene.meshes[i].subMeshes[0].texture, l.scene.textures[i].id);
    }
    EXPECT_EQ(l.errors, "");
    // The same file as a model has nothing to draw.
    EXPECT_EQ(load(optionsFor(testkit::viewer_units::kDormantUnit)).scene.warnings.back(),
              std::string("loading ") + testkit::viewer_units::kDormantUnit + " failed: no meshes or textures decoded");
}

TEST(ViewerScene, DormantAndAlternativeModelParts) {
    const std::pair<const char*, bool> cases[] = {
        {"crate#mesh 0 @dormant @intro 21", true},
        {"gate#mesh 1 @intro 13 @section 0 @model 1", true},
        {"crate#mesh 0 @dormant", false}, // the filter needs the space after the word
        {"gate#mesh 1 @intro 13 @model", false},
        {"crate @dormantly @intro 4", false},
        {"rock_01 @imf rock_01", false},
        {"@dormant @model", false},
    };
    for (const auto& [name, dropped] : cases) {
        scene::Mesh m;
        m.name = name;
        EXPECT_EQ(isDormantOrModelPart(m), dropped) << name;
    }
}

scene::Texture textureOf(uint32_t id, uint32_t w, uint32_t h) {
    scene::Texture t;
    t.id = id;
    t.name = "t" + std::to_string(id);
    if (w != 0 || h != 0) t.levels.push_back({w, h, {}});
    return t;
}

/// The quad's x and z extent: min x, max x, min z, max z.
std::array<float, 4> extent(const scene::Mesh& quad) {
    std::array<float, 4> e = {1e9f, -1e9f, 1e9f, -1e9f};
    for (const scene::Vertex& v : quad.vertices) {
        EXPECT_EQ(v.position.y, 0.0f);
        EXPECT_EQ(v.normal, glm::vec3(0, -1, 0));
        e = {std::min(e[0], v.position.x), std::max(e[1], v.position.x), std::min(e[2], v.position.z),
             std::max(e[3], v.position.z)};
    }
    return e;
}

TEST(ViewerScene, GalleryLayout) {
    struct Case {
        size_t count;
        size_t columns;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{4, 2}, Case{5, 3}, Case{9, 3}, Case{10, 4}}) {
        std::vector<scene::Texture> textures;
        for (uint32_t i = 0; i < c.count; ++i) textures.push_back(textureOf(i + 1, 64, 64));
        const std::vector<scene::Mesh> quads = textureGalleryMeshes(textures);
        ASSERT_EQ(quads.size(), c.count);
        for (size_t i = 0; i < c.count; ++i) {
            const float x = float(i % c.columns) * 300, z = -float(i / c.columns) * 300;
            EXPECT_EQ(extent(quads[i]), (std::array<float, 4>{x - 128, x + 128, z - 128, z + 128}))
                << c.count << " textures, quad " << i;
            EXPECT_EQ(quads[i].indices, (std::vector<uint32_t>{0, 2, 1, 0, 3, 2}));
            EXPECT_EQ(quads[i].transform, glm::mat4(1.0f));
        }
    }
    EXPECT_TRUE(textureGalleryMeshes({}).empty());
}

TEST(ViewerScene, GalleryQuadsKeepTheTextureAspect) {
    struct Case {
        uint32_t w, h;
        float quadW, quadH;
    };
    const Case cases[] = {{512, 128, 256, 64}, {128, 512, 64, 256}, {0, 0, 256, 256}, {300, 0, 256, 256},
                          {100, 100, 256, 256}};
    for (const Case& c : cases) {
        const std::vector<scene::Mesh> quads = textureGalleryMeshes({textureOf(1, c.w, c.h)});
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(extent(quads[0]), (std::array<float, 4>{-c.quadW / 2, c.quadW / 2, -c.quadH / 2, c.quadH / 2}))
            << c.w << " x " << c.h;
        // The first corner is the top left seen from -y: its texture
        // coordinate is (0, 0).
        EXPECT_EQ(quads[0].vertices[0].position, glm::vec3(-c.quadW / 2, 0, c.quadH / 2));
    }
}

} // namespace
} // namespace qz::viewer
