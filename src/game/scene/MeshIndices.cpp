#include "game/scene/MeshIndices.h"

#include "game/scene/MeshTags.h"

namespace qz::app {

void ObjectMeshes::rebuild(const std::vector<scene::Mesh>& meshes) {
    introMeshes.clear();
    introTransforms.clear();
    hiddenUids.clear();
    collapsedUids.clear();
    sections.clear();
    sectionPoses.clear();
    for (size_t i = 0; i < meshes.size(); ++i) {
        const std::optional<IntroTag> tag = findIntroTag(meshes[i].name);
        if (!tag) continue;
        if (const std::optional<SectionTag> section = findSectionTag(meshes[i].name, tag->position))
            sections[SectionKey{tag->intro, section->section, section->model}].push_back(i);
        else
            introMeshes[tag->intro].push_back(i);
    }
}

void BendMeshes::rebuild(const std::vector<scene::Mesh>& meshes) {
    entries.clear();
    parameters.clear();
    lastTick = std::numeric_limits<uint64_t>::max();
    for (size_t i = 0; i < meshes.size(); ++i) {
        if (meshes[i].extraInputs.empty()) continue;
        if (const std::optional<IntroTag> tag = findIntroTag(meshes[i].name)) entries.push_back({tag->intro, i});
    }
    parameters.resize(entries.size());
}

} // namespace qz::app
