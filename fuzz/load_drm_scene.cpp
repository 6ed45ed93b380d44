// Fuzzes the scene of one section file: the input is the only record of a
// bigfile.000 (named "pc-w\fuzz.drm") in a directory private to the process,
// rewritten for every input and loaded with loadDrmScene. Besides "no crash",
// the scene must hold together: indices inside their mesh's vertices,
// sub-meshes inside the indices, skin weights one per vertex, skeleton and
// shader references that resolve.
#include "Check.h"
#include "scene/DrmScene.h"
#include "support/archive/Archive.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using qz::fuzz::check;
using namespace qz::scene;

constexpr const char* kName = "pc-w\\fuzz.drm";

/// The process's own directory; removed when the process ends.
const qz::testkit::TempDir& directory() {
    static const qz::testkit::TempDir dir;
    return dir;
}

bool hasProgram(const SceneData& scene, uint64_t key) {
    return key == 0 || std::any_of(scene.programs.begin(), scene.programs.end(),
                                   [key](const ShaderProgram& p) { return p.key == key; });
}

void checkScene(const SceneData& scene) {
    for (const Mesh& mesh : scene.meshes) {
        for (uint32_t index : mesh.indices) check(index < mesh.vertices.size());
        for (const SubMesh& sub : mesh.subMeshes)
            check(uint64_t(sub.firstIndex) + sub.indexCount <= mesh.indices.size());
        check(mesh.skinWeights.empty() || mesh.skinWeights.size() == mesh.vertices.size());
        check(mesh.extraInputs.empty() || mesh.extraInputs.size() == mesh.vertices.size());
        check(mesh.skeleton == -1 || (mesh.skeleton >= 0 && size_t(mesh.skeleton) < scene.skeletons.size()));
        if (mesh.skeleton >= 0) check(!mesh.skinWeights.empty());
    }
    for (const Skeleton& skeleton : scene.skeletons)
        for (size_t b = 0; b < skeleton.bones.size(); ++b)
            check(b == 0 ? skeleton.bones[b].parent == -1 : skeleton.bones[b].parent >= 0 &&
                                                                size_t(skeleton.bones[b].parent) < b);
    for (const Material& material : scene.materials)
        check(hasProgram(scene, material.vertexShader) && hasProgram(scene, material.pixelShader));
    for (const Texture& texture : scene.textures) check(!texture.levels.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const qz::testkit::TempDir& dir = directory();
    qz::testkit::writeArchive(dir / "bigfile.000", {{kName, std::vector<uint8_t>(data, data + size)}});
    const qz::vrx::BigfileSet archives(dir.path(), 1);
    try {
        checkScene(loadDrmScene(archives, kName));
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
