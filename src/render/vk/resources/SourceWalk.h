#pragma once
// The progressive upload walk of one retained streamed scene part: which of
// its keyed textures and meshes are handed to the upload, in what order, and
// when the frame's byte budget stops the walk.
//
// The walk itself makes no GPU objects: it calls `texture` and `mesh` for
// every keyed item it reaches and adds the bytes they report to `spent`.
// Items without a content key are passed over. Textures come first; meshes
// are only considered once every texture has been. The budget is tested
// before each item, so one item may take `spent` past the budget, and an
// item is never stopped half-way.
#include "scene/model/SceneData.h"

#include <cstdint>
#include <functional>

namespace qz::render::vk {

/// Where the walk of one part stands: indices of the next texture and mesh
/// of the part's scene to consider.
struct SourceCursor {
    uint64_t nextTexture = 0;
    uint64_t nextMesh = 0;
};

/// What the walk does with each keyed item: uploads (or re-ties) it and
/// returns the bytes the upload took (0 when it was cached or failed).
struct SourceSteps {
    std::function<uint64_t(scene::Texture const&)> texture;
    std::function<uint64_t(scene::Mesh const&)> mesh;
};

/// How one call of walkSource ended.
enum class SourceWalkEnd {
    Finished, ///< every texture and mesh of the part has been considered
    Paused,   ///< the budget was reached first; the cursor says where to go on
};

/// Advances `cursor` over `part` while `spent` < `budget` (bytes), calling
/// `steps` for keyed items. Returns Finished once the cursor has passed the
/// last mesh (also when the last item took `spent` past the budget).
SourceWalkEnd walkSource(scene::SceneData const& part, SourceCursor& cursor, uint64_t& spent, uint64_t budget,
                         SourceSteps const& steps);

/// Bytes of all levels of `texture` (what its upload stages).
uint64_t textureUploadBytes(scene::Texture const& texture);

}  // namespace qz::render::vk
