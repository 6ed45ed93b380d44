#include "game/scene/Uids.h"

#include "scene/model/SceneData.h"

#include <atomic>

namespace qz::app {

uint64_t nextUid() {
    // The one process-wide counter that identity across threads needs.
    static std::atomic<uint64_t> counter{1};
    return counter.fetch_add(1);
}

void assignUids(scene::SceneData& scene) {
    for (scene::Mesh& mesh : scene.meshes)
        if (mesh.uid == 0) mesh.uid = nextUid();
    for (scene::Texture& texture : scene.textures)
        if (texture.uid == 0) texture.uid = nextUid();
}

} // namespace qz::app
