#pragma once

#include "support/archive/Drm.h"
#include "support/archive/ObjectData.h"
#include "support/physics/PhysicsModel.h"
#include "support/sample/SampleInstall.h"
#include "support/scene/ModelFile.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace qz::testkit {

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

/// The look of a prop: its render resource `model`, its material `look`
/// and its 64 x 64 texture (with mips) look + 1 of tiles in `colour`.
ModelFile propModel(uint32_t model, uint32_t look, const std::vector<PropBox>& boxes, std::array<uint8_t, 3> colour);

/// `object`'s section file with a model of its own: the object section and
/// ObjectBase DTP of `object`, whose model list is one model DTP (id
/// base + 3) naming the render resource `base`, then propModel(base,
/// base + 1)'s sections.
DrmFile propObjectFile(ObjectData object, uint32_t base, const std::vector<PropBox>& boxes,
                       std::array<uint8_t, 3> colour);

/// The sections of propModel(base, base + 1, boxes, colour).
std::vector<DrmSection> propSections(uint32_t base, const std::vector<PropBox>& boxes, std::array<uint8_t, 3> colour);

/// Makes `model` name render resource `base` (the word at 100 with its
/// reference; the header grown to the 104 bytes that hold it).
void nameRenderResource(PhysicsModelRecord& model, uint32_t base);

/// Adds the player's object file (never drawn at its intros: the player's
/// body is the outfit), the checkpoint's marker post and the flashlight's
/// light file (a spot and an omni light) to `install`.
void addSampleGear(SampleInstall& install);

} // namespace qz::testkit
