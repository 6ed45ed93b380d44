#include "game/anim/AnimLibrary.h"

#include "formats/ObjectBase.h"
#include "formats/SectionRefs.h"
#include "game/combat/WeaponList.h"

#include <algorithm>
#include <stdexcept>

namespace qz::game {

namespace {

/// The key prefix + ":" + name, compared with stored keys as that string
/// would be, without building it.
struct PrefixedKey {
    std::string_view prefix;
    std::string_view name;
};

/// The sign of key <=> prefix + ":" + name.
int compareKey(std::string_view key, const PrefixedKey& k) {
    const size_t n = std::min(key.size(), k.prefix.size());
    if (const int c = key.substr(0, n).compare(k.prefix.substr(0, n)); c != 0) return c;
    if (key.size() < k.prefix.size()) return -1;
    key.remove_prefix(k.prefix.size());
    if (key.empty()) return -1;
    if (key.front() != ':') return static_cast<unsigned char>(key.front()) < static_cast<unsigned char>(':') ? -1 : 1;
    return key.substr(1).compare(k.name);
}

[[maybe_unused]] bool operator<(const std::string& key, const PrefixedKey& k) { return compareKey(key, k) < 0; }
[[maybe_unused]] bool operator<(const PrefixedKey& k, const std::string& key) { return compareKey(key, k) > 0; }

template <typename Name>
void addNamedClips(ClipMap& clips, const vrx::Drm& drm, std::span<const Name> names, const std::string& path,
                   std::string_view prefix) {
    const std::vector<formats::AnimRef> list = formats::objectAnimations(drm);
    std::string key(prefix);
    for (const Name& nameOf : names) {
        const std::string_view name = nameOf;
        const auto entry = std::find_if(list.begin(), list.end(), [&](const formats::AnimRef& a) { return a.name == name; });
        if (entry == list.end()) throw std::runtime_error(path + ": animation '" + std::string(name) + "' not in the list");
        const std::optional<unsigned> section = formats::findSection(drm, vrx::section::kAnimation, uint32_t(entry->id));
        if (!section) throw std::runtime_error(path + ": no section for '" + std::string(name) + "'");
        const vrx::Drm::Section& s = drm.sections[*section];
        anim::Clip clip = anim::decodeClip(s.data.data, s.data.size);
        key.resize(prefix.size());
        key.append(name);
        clips.try_emplace(key, std::move(clip));
    }
}

} // namespace

const anim::Clip* AnimLibrary::findClip(std::string_view name) const {
    const auto found = clips.find(name);
    return found == clips.end() ? nullptr : &found->second;
}

glm::vec3 AnimLibrary::clipEndOffset(std::string_view name) const {
    const anim::Clip* clip = findClip(name);
    if (clip == nullptr) return glm::vec3(0.0f);
    return clip->rootOffset(double(clip->frameCount) * double(clip->frameTicks) / 3000.0);
}

const anim::Clip* AnimLibrary::weaponClip(int weapon, std::string_view clip) const {
    if (weapon < 0 || weapon >= kWeaponCount) return nullptr;
    const auto found = clips.find(PrefixedKey{kWeaponList[weapon].objectName, clip});
    return found == clips.end() ? nullptr : &found->second;
}

void AnimLibrary::addClips(const vrx::Drm& drm, std::span<const std::string_view> names, const std::string& path,
                           std::string_view prefix) {
    addNamedClips(clips, drm, names, path, prefix);
}

void AnimLibrary::addClips(const vrx::Drm& drm, std::span<const std::string> names, const std::string& path,
                           std::string_view prefix) {
    addNamedClips(clips, drm, names, path, prefix);
}

} // namespace qz::game
