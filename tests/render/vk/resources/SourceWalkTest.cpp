// The progressive upload walk of a retained scene part under a byte budget,
// checked without a device.
#include "render/vk/resources/SourceWalk.h"

#include "scene/model/Mesh.h"
#include "scene/model/SceneData.h"
#include "scene/model/Texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qz::render::vk {
namespace {

constexpr uint64_t kMiB = 1024ull * 1024;

scene::Texture keyedTexture(uint64_t uid, size_t bytes) {
    scene::Texture t;
    t.id = uint32_t(uid);
    t.uid = uid;
    t.levels.push_back({4, 4, std::vector<uint8_t>(bytes)});
    return t;
}

scene::Mesh keyedMesh(uint64_t uid) {
    scene::Mesh m;
    m.uid = uid;
    return m;
}

/// Steps that record what they were handed and report fixed byte counts.
struct Recorder {
    std::vector<uint64_t> textures;
    std::vector<uint64_t> meshes;
    uint64_t meshBytes = 0;

    SourceSteps steps() {
        SourceSteps s;
        s.texture = [this](scene::Texture const& t) {
            textures.push_back(t.uid);
            return textureUploadBytes(t);
        };
        s.mesh = [this](scene::Mesh const& m) {
            meshes.push_back(m.uid);
            return meshBytes;
        };
        return s;
    }
};

TEST(SourceWalk, BudgetOfEightMiBTakesThreeTexturesOfThreeMiB) {
    scene::SceneData part;
    for (uint64_t k = 1; k <= 5; ++k) part.textures.push_back(keyedTexture(k, 3 * kMiB));
    part.meshes.push_back(keyedMesh(10));
    Recorder r;
    SourceCursor cursor;
    uint64_t spent = 0;

    EXPECT_EQ(walkSource(part, cursor, spent, 8 * kMiB, r.steps()), SourceWalkEnd::Paused);
    EXPECT_EQ(r.textures, (std::vector<uint64_t>{1, 2, 3}));  // the third starts at 6 MiB
    EXPECT_EQ(spent, 9 * kMiB);
    EXPECT_EQ(cursor.nextTexture, 3u);
    EXPECT_TRUE(r.meshes.empty()) << "meshes wait until every texture was considered";

    // The next frame goes on where the walk stopped and finishes the part.
    spent = 0;
    EXPECT_EQ(walkSource(part, cursor, spent, 8 * kMiB, r.steps()), SourceWalkEnd::Finished);
    EXPECT_EQ(r.textures, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(r.meshes, (std::vector<uint64_t>{10}));
}

TEST(SourceWalk, KeylessPartFinishesInOnePassWithoutUploads) {
    scene::SceneData part;
    for (int i = 0; i < 3; ++i) part.textures.push_back(keyedTexture(0, 64));
    for (int i = 0; i < 4; ++i) part.meshes.push_back(keyedMesh(0));
    Recorder r;
    SourceCursor cursor;
    uint64_t spent = 0;

    EXPECT_EQ(walkSource(part, cursor, spent, 1, r.steps()), SourceWalkEnd::Finished);
    EXPECT_TRUE(r.textures.empty());
    EXPECT_TRUE(r.meshes.empty());
    EXPECT_EQ(spent, 0u);
    EXPECT_EQ(cursor.nextTexture, 3u);
    EXPECT_EQ(cursor.nextMesh, 4u);
}

TEST(SourceWalk, MeshBudgetIsTestedBeforeEachMeshAndTheLastMeshFinishes) {
    scene::SceneData part;
    for (uint64_t k = 1; k <= 3; ++k) part.meshes.push_back(keyedMesh(k));
    Recorder r;
    r.meshBytes = 5;
    SourceCursor cursor;
    uint64_t spent = 0;

    // 0 -> 5 -> 10: the third mesh is not started at 10 >= 10.
    EXPECT_EQ(walkSource(part, cursor, spent, 10, r.steps()), SourceWalkEnd::Paused);
    EXPECT_EQ(r.meshes, (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(cursor.nextMesh, 2u);

    // One more mesh takes the part past the budget and still finishes it.
    spent = 9;
    EXPECT_EQ(walkSource(part, cursor, spent, 10, r.steps()), SourceWalkEnd::Finished);
    EXPECT_EQ(spent, 14u);
    EXPECT_EQ(r.meshes, (std::vector<uint64_t>{1, 2, 3}));
}

TEST(SourceWalk, ExhaustedBudgetStillFinishesAPartWithNothingLeft) {
    scene::SceneData part;
    part.textures.push_back(keyedTexture(7, 16));
    Recorder r;
    SourceCursor cursor{1, 0};
    uint64_t spent = 100;
    EXPECT_EQ(walkSource(part, cursor, spent, 10, r.steps()), SourceWalkEnd::Finished);
    EXPECT_TRUE(r.textures.empty());
}

TEST(SourceWalk, FailedItemsAreNotRetriedByTheSameWalk) {
    scene::SceneData part;
    part.textures.push_back(keyedTexture(1, 16));
    part.textures.push_back(keyedTexture(2, 16));
    int calls = 0;
    SourceSteps steps;
    steps.texture = [&](scene::Texture const&) {
        ++calls;
        return uint64_t(0);  // failed: nothing spent
    };
    steps.mesh = [](scene::Mesh const&) { return uint64_t(0); };
    SourceCursor cursor;
    uint64_t spent = 0;
    EXPECT_EQ(walkSource(part, cursor, spent, 1000, steps), SourceWalkEnd::Finished);
    EXPECT_EQ(walkSource(part, cursor, spent, 1000, steps), SourceWalkEnd::Finished);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace qz::render::vk
