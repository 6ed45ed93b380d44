#include "game/ai/ClipLoader.h"

namespace qz::game::ai {

const vrx::Drm::Section* ClipLoader::animationSection(const std::string& name) const {
    for (const formats::AnimRef& entry : animations_) {
        if (entry.name != name) continue;
        for (const vrx::Drm::Section& s : drm_.sections)
            if (s.type == vrx::section::kAnimation && int64_t(s.id) == int64_t(entry.id)) return &s;
        return nullptr;
    }
    return nullptr;
}

bool ClipLoader::ensureClip(const std::string& name) {
    if (name.empty()) return false;
    if (type_.clips.contains(name)) return true;
    const vrx::Drm::Section* section = animationSection(name);
    if (section == nullptr) return false;
    type_.clips.emplace(name, anim::decodeClip(section->data.data, section->data.size));
    return true;
}

std::string ClipLoader::firstLoaded(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
        if (ensureClip(std::string(name))) return std::string(name);
    return {};
}

JumpClips ClipLoader::pickJumpSet(const std::string& start, const std::string& inAir, const std::string& end) {
    if (!ensureClip(inAir)) return {};
    JumpClips set;
    set.inAir = inAir;
    set.start = loaded(start);
    set.end = loaded(end);
    return set;
}

} // namespace qz::game::ai
