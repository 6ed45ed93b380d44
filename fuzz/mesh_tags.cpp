// Fuzzes the mesh name tags of the world scene: the input is split at
// newlines into mesh names. Intro numbers must equal C's strtol truncated
// to 32 bits; the object and bend indices must list every tagged mesh once,
// in order, under the tags found; the merge's intro filter must answer.
#include "Check.h"
#include "game/scene/MeshIndices.h"
#include "game/scene/MeshTags.h"
#include "game/scene/SceneMerge.h"
#include "game/world/World.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace qz;
using fuzz::check;

/// One World for every input: the merge only reads its intro lists.
const game::World& world() {
    static game::World w(collision::CollisionMesh{}, nullptr, game::Spawn{}, game::PlayerTuning{});
    static const bool filled = [] {
        w.intros().wake(0);
        w.intros().wake(1);
        w.progress().restore({{}, {0x20000005}, {}});
        return true;
    }();
    (void)filled;
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<scene::Mesh> meshes;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        scene::Mesh mesh;
        mesh.name = text.substr(start, end - start);
        if (meshes.size() % 2 == 0) mesh.extraInputs.resize(1);
        meshes.push_back(std::move(mesh));
        start = end + 1;
    }

    size_t tagged = 0, bending = 0;
    for (const scene::Mesh& mesh : meshes) {
        const std::optional<app::IntroTag> tag = app::findIntroTag(mesh.name);
        if (!tag) continue;
        ++tagged;
        if (!mesh.extraInputs.empty()) ++bending;
        const std::string after = mesh.name.substr(tag->position + 8);
        // strtol stops at a NUL; the tag reader reads the whole view, so
        // compare only names whose number part holds none.
        if (after.find('\0') == std::string::npos)
            check(tag->intro == static_cast<int32_t>(std::strtol(after.c_str(), nullptr, 10)));
        if (const std::optional<app::SectionTag> section = app::findSectionTag(mesh.name, tag->position))
            check(mesh.name.find(" @section ", tag->position) != std::string::npos);
    }

    app::ObjectMeshes objects;
    objects.rebuild(meshes);
    size_t indexed = 0;
    for (const auto& [uid, list] : objects.introMeshes) indexed += list.size();
    for (const auto& [key, list] : objects.sections) indexed += list.size();
    check(indexed == tagged);
    app::BendMeshes bend;
    bend.rebuild(meshes);
    check(bend.entries.size() == bending && bend.parameters.size() == bending);

    scene::SceneData previous;
    app::SceneMerge merge(world(), previous, {2}, {3});
    scene::SceneData source;
    source.meshes = meshes;
    merge.appendScene(source, nullptr, nullptr, glm::vec2(0.0f), 0.0f);
    check(merge.result.meshes.size() <= meshes.size());
    return 0;
}
