#pragma once

#include "fx/Event.h"
#include "fx/ObjectFx.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace qz::fx {

/// The pose of an owner that its effects follow for one tick.
struct OwnerPose {
    glm::mat4 world{1.0f};          ///< the owner's world matrix
    std::vector<glm::mat4> bones;   ///< its bone matrices in model space
};

/// An owner's fade value, eased each tick towards its target.
struct Fade {
    float current = 0.0f; ///< meant to lie in 0..1; readers clamp it at 1
    float target = 0.0f;
    float step = 0.0f;    ///< change per 30 Hz frame (applied at half size per tick)
};

/// One running timed event list (a muzzle flash, an impact).
struct Sequence {
    std::shared_ptr<const ObjectFx> fx;
    const std::vector<Event>* events = nullptr; ///< a list inside fx
    glm::mat4 at{1.0f};
    int32_t owner = -1;   ///< always -1
    int32_t age = 0;      ///< ticks
    uint8_t sub = 0;      ///< the sub-channel its events run with
    glm::vec3 anchor{0.0f};
    bool anchorValid = false;
};

} // namespace qz::fx
