#include "render/SceneCheck.h"

#include "scene/model/Mesh.h"
#include "scene/model/Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::render {
namespace {

/// A mesh of `vertexCount` vertices and the index list `indices`.
scene::Mesh mesh(std::string name, size_t vertexCount, std::vector<uint32_t> indices) {
    scene::Mesh m;
    m.name = std::move(name);
    m.vertices.resize(vertexCount);
    m.indices = std::move(indices);
    return m;
}

scene::SubMesh range(uint32_t first, uint32_t count, uint32_t texture) {
    scene::SubMesh s;
    s.firstIndex = first;
    s.indexCount = count;
    s.texture = texture;
    return s;
}

TEST(UploadWarnings, MeshAndTextureTextsNameTheRecord) {
    std::vector<std::string> warnings{"earlier"};
    scene::Mesh named;
    named.name = "l4_pool|water";
    scene::Texture texture;
    texture.id = 4294967295u;
    texture.name = "pc-w\\a.drm#texture 7";
    meshWarning(warnings, named, "no vertices");
    textureWarning(warnings, texture, "unsupported format 3");
    meshWarning(warnings, scene::Mesh{}, "");
    EXPECT_EQ(warnings, (std::vector<std::string>{"earlier", "mesh (l4_pool|water): no vertices",
                                                  "texture 4294967295 (pc-w\\a.drm#texture 7): unsupported format 3",
                                                  "mesh (): "}));
}

TEST(MeshDrawRanges, RefusedMeshes) {
    struct Case {
        scene::Mesh mesh;
        const char* warning;
    };
    const Case cases[] = {
        {mesh("nothing", 0, {}), "mesh (nothing): empty"},
        {mesh("no indices", 3, {}), "mesh (no indices): empty"},
        {mesh("no vertices", 0, {0, 0, 0}), "mesh (no vertices): empty"},
        {mesh("edge", 3, {0, 1, 3}), "mesh (edge): index out of range, skipped"}, // 3 == the vertex count
    };
    for (const Case& c : cases) {
        std::vector<scene::SubMesh> out{range(0, 3, 1)};
        std::vector<std::string> warnings;
        EXPECT_FALSE(meshDrawRanges(c.mesh, out, warnings)) << c.warning;
        EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
        EXPECT_TRUE(out.empty()) << c.warning;
    }
}

TEST(MeshDrawRanges, AMeshWithoutSubmeshesDrawsAllItsIndices) {
    std::vector<scene::SubMesh> out{range(0, 3, 1), range(3, 3, 2)};
    std::vector<std::string> warnings;
    ASSERT_TRUE(meshDrawRanges(mesh("whole", 4, {0, 1, 2, 2, 1, 3}), out, warnings));
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].firstIndex, 0u);
    EXPECT_EQ(out[0].indexCount, 6u);
    EXPECT_EQ(out[0].castsShadow, 1u);
    EXPECT_EQ(out[0].lightSet, -1);
    EXPECT_EQ(out[0].texture, 0u);
    EXPECT_EQ(out[0].material, 0u);
}

TEST(MeshDrawRanges, SubmeshesOutsideTheIndicesAreDropped) {
    scene::Mesh m = mesh("ranges", 4, {0, 1, 2, 2, 1, 3});
    m.subMeshes = {
        range(3, 3, 1),           // the last three indices
        range(3, 6, 2),           // past the end
        range(0xFFFFFFFFu, 3, 3), // wraps in 32 bits
        range(0, 6, 4),           // all of them
        range(6, 0, 5),           // empty, at the end
    };
    std::vector<scene::SubMesh> out;
    std::vector<std::string> warnings;
    ASSERT_TRUE(meshDrawRanges(m, out, warnings));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].texture, 1u);
    EXPECT_EQ(out[1].texture, 4u);
    EXPECT_EQ(out[2].texture, 5u);
    EXPECT_EQ(warnings, std::vector<std::string>(2, "mesh (ranges): submesh range out of bounds, skipped"));

    // Every range dropped: the mesh stays, with nothing to draw.
    m.subMeshes = {range(1, 6, 1)};
    warnings.clear();
    ASSERT_TRUE(meshDrawRanges(m, out, warnings));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(warnings.size(), 1u);
}

} // namespace
} // namespace qz::render
