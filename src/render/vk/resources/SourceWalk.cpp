#include "render/vk/resources/SourceWalk.h"

namespace qz::render::vk {

SourceWalkEnd walkSource(scene::SceneData const& part, SourceCursor& cursor, uint64_t& spent, uint64_t budget,
                         SourceSteps const& steps) {
    auto const textureCount = uint64_t(part.textures.size());
    while (cursor.nextTexture < textureCount && spent < budget) {
        scene::Texture const& t = part.textures[cursor.nextTexture];
        if (t.uid != 0) spent += steps.texture(t);
        ++cursor.nextTexture;
    }
    if (cursor.nextTexture < textureCount) return SourceWalkEnd::Paused;

    auto const meshCount = uint64_t(part.meshes.size());
    for (;;) {
        if (cursor.nextMesh >= meshCount) return SourceWalkEnd::Finished;
        if (spent >= budget) return SourceWalkEnd::Paused;
        scene::Mesh const& m = part.meshes[cursor.nextMesh];
        if (m.uid != 0) spent += steps.mesh(m);
        ++cursor.nextMesh;
    }
}

uint64_t textureUploadBytes(scene::Texture const& texture) {
    uint64_t bytes = 0;
    for (scene::TextureLevel const& level : texture.levels) bytes += level.data.size();
    return bytes;
}

}  // namespace qz::render::vk
