#pragma once

// An animation clip a script object or an uber section plays, as the
// objects list them for the effects.

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <string>

namespace qz::game {

/// An animation clip a script object or one of its uber sections plays
/// (what the effects view follows).
struct ObjectClip {
    int32_t uid = 0;
    std::string model;        ///< the object's model name
    std::string clip;         ///< the clip's name
    double time = 0.0;        ///< seconds played
    double duration = 0.0;    ///< seconds, frameCount x frameTicks / 3000
    bool loop = false;
    glm::mat4 transform{1.0f}; ///< world transform of the object or section
    int32_t section = -1;     ///< the uber section, -1 the object itself
};

} // namespace qz::game
