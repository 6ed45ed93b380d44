#pragma once

#include "formats/ObjectBase.h"
#include "game/ai/EnemyType.h"
#include "vrx/Drm.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qz::game::ai {

/// Decodes the clips of the type being built on demand from its object
/// file: a clip "loads" when it ends up an entry of the type's `clips`.
class ClipLoader {
public:
    ClipLoader(EnemyType& type, const vrx::Drm& drm, const std::vector<formats::AnimRef>& animations)
        : type_(type), drm_(drm), animations_(animations) {}

    /// True when `name` is an entry of `clips` or can be made one: the first
    /// animation list entry of that name, decoded from the first animation
    /// section of its id. False for an empty name or a name without entry or
    /// section; a decoding error propagates.
    bool ensureClip(const std::string& name);

    /// `name` when it loads, else the empty name.
    std::string loaded(const std::string& name) { return ensureClip(name) ? name : std::string(); }

    /// The first of `names` that loads, else the empty name.
    std::string firstLoaded(std::initializer_list<std::string_view> names);

    /// All three empty unless `inAir` loads; then `inAir`, with `start` and
    /// `end` each when it loads.
    JumpClips pickJumpSet(const std::string& start, const std::string& inAir, const std::string& end);

    /// The first animation section whose id is the animation id of the
    /// first list entry named `name`; null when there is none.
    const vrx::Drm::Section* animationSection(const std::string& name) const;

private:
    EnemyType& type_;
    const vrx::Drm& drm_;
    const std::vector<formats::AnimRef>& animations_;
};

} // namespace qz::game::ai
