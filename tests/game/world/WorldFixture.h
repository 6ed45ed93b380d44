#pragma once

#include "support/archive/Archive.h"
#include "support/physics/PhysicsModel.h"
#include "support/game/WorldUnits.h"

#include "vrx/BigfileSet.h"

#include <memory>

namespace qz::game::test {

/// A world install written to a temporary directory and opened.
struct OpenedInstall {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> bigfiles;

    explicit OpenedInstall(const testkit::WorldInstall& install) {
        install.write(dir.path());
        bigfiles = std::make_unique<vrx::BigfileSet>(dir.path(), 1);
    }
};

/// A one-segment physics model holding one box of `size` at `position`
/// (rotation x, y, z, w) and, when given, a grapple point (flags 0x4).
inline testkit::PhysicsModelRecord boxModel(glm::vec3 size, glm::vec3 position, glm::vec4 rotation = {0, 0, 0, 1},
                                            std::optional<glm::vec3> grapple = std::nullopt,
                                            glm::vec3 segmentOffset = glm::vec3(0.0f)) {
    testkit::PhysicsModelRecord model;
    testkit::PhysicsSegmentRecord segment;
    segment.offset = segmentOffset;
    segment.boxes.push_back({.size = size, .position = position, .rotation = rotation});
    model.segments.push_back(segment);
    if (grapple) model.points.push_back({.id = 0, .flags = 0x4, .position = *grapple}); // on segment 0
    return model;
}

} // namespace qz::game::test
