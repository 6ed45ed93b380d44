#pragma once

#include "support/archive/Drm.h"
#include "support/archive/ObjectData.h"
#include "support/sample/SampleInstall.h"
#include "support/scene/PropModel.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qz::testkit {

/// `object`'s section file with a model of its own: the object section and
/// ObjectBase DTP of `object`, whose model list is one model DTP (id
/// base + 3) naming the render resource `base`, then propModel(base,
/// base + 1)'s sections.
DrmFile propObjectFile(ObjectData object, uint32_t base, const std::vector<PropBox>& boxes,
                       std::array<uint8_t, 3> colour);


/// Adds the player's object file (never drawn at its intros: the player's
/// body is the outfit), the checkpoint's marker post and the flashlight's
/// light file (a spot and an omni light) to `install`.
void addSampleGear(SampleInstall& install);

} // namespace qz::testkit
