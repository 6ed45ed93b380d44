#pragma once

#include "support/archive/Drm.h"
#include "support/physics/PhysicsModel.h"
#include "support/scene/ModelFile.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace qz::testkit {

/// The three kinds of surface the sample's textures tell apart.
enum class GroundKind : uint8_t { Floor = 0, Wall = 1, Water = 2 };

/// A 64 x 64 A8R8G8B8 texture with its full mip chain (7 levels, each the
/// box-filtered half of the one above) of tiles of `kind` in `colour`:
/// square flags for a floor, bricks for a wall, small glazed tiles for a
/// pool's basin. `seed` varies the tiles' shades.
Pcd9Texture groundTexture(GroundKind kind, std::array<uint8_t, 3> colour, uint32_t seed);

/// A two-sided, shadow-casting material drawing `texture` through stage 0
/// with the kit's lit programs (LitPrograms.h).
ModelMaterial groundMaterial(uint32_t id, uint32_t texture);

/// One box of a prop's model, model space, low and high corners, and the
/// bone its vertices are bound to wholly (-1: none).
struct PropBox {
    glm::vec3 low{0.0f}, high{0.0f};
    int bone = -1;
};

/// A render model of boxes (every face with its own normal and texture
/// coordinates 0 to 1), one batch and one primitive group drawing material
/// `material`, seen up to 100000 units away. When a box names a bone the
/// batch carries blend indices (the bone numbers themselves, no palette)
/// and weights (255 for the first), boxes without one bound to bone 0.
RenderModel boxModel(const std::vector<PropBox>& boxes, uint32_t material);

/// The look of a prop: its render resource `model`, its material `look`,
/// its 64 x 64 texture (with mips) look + 1 of tiles of `kind` in `colour`
/// and the lit programs' two shader libraries.
ModelFile propModel(uint32_t model, uint32_t look, const std::vector<PropBox>& boxes, std::array<uint8_t, 3> colour,
                    GroundKind kind = GroundKind::Floor);

/// The sections of propModel(base, base + 1, boxes, colour, kind).
std::vector<DrmSection> propSections(uint32_t base, const std::vector<PropBox>& boxes, std::array<uint8_t, 3> colour,
                                     GroundKind kind = GroundKind::Floor);

/// Makes `model` name render resource `base` (the word at 100 with its
/// reference; the header grown to the 104 bytes that hold it).
void nameRenderResource(PhysicsModelRecord& model, uint32_t base);

/// Gives model k of `models` the look of its segments' bounds, a box each,
/// in `colour`: names render resource base + 10 k in it and returns the
/// sections of those models (propSections) for its file.
std::vector<DrmSection> boundsLooks(std::vector<PhysicsModelRecord>& models, uint32_t base, std::array<uint8_t, 3> colour);

} // namespace qz::testkit
