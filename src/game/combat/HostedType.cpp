#include "game/combat/HostedType.h"

#include <array>

namespace qz::game {
namespace {

constexpr uint64_t kMarkOffset = 4;
constexpr uint64_t kEncumberingOffset = 24;
constexpr uint64_t kThrowValuesOffset = 52;
constexpr std::string_view kRolePrefix = "hosted_";

} // namespace

std::optional<int> HostedType::eventFrame(std::string_view role, int eventId) const {
    const auto found = events.find(role);
    if (found == events.end()) return std::nullopt;
    for (const HostedEvent& e : found->second)
        if (e.id == eventId) return e.frame;
    return std::nullopt;
}

const std::string* HostedType::roleClip(std::string_view role) const {
    const auto found = roles.find(role);
    return found == roles.end() ? nullptr : &found->second;
}

std::optional<HostedType> readHostedType(const ObjectRef& object, std::vector<HostedClip>& clips) {
    const SectionFields r = object.recordFields();
    // The mark's read needs the record's first 8 bytes.
    if (r.u32(kMarkOffset) != kHostedMark) return std::nullopt;
    HostedType t;
    t.encumbering = r.u8(kEncumberingOffset).value_or(0) != 0;
    const std::array<float*, 8> values{&t.throwRange,         &t.throwAimDistance,       &t.throwNearSpeed,
                                       &t.throwFarSpeed,      &t.targetThrowRange,       &t.targetThrowAimDistance,
                                       &t.targetThrowNearSpeed, &t.targetThrowFarSpeed};
    for (size_t i = 0; i < values.size(); ++i) *values[i] = r.f32(kThrowValuesOffset + 4 * i).value_or(0.0f);
    for (const auto& [name, entry] : readClipEvents(object)) {
        if (!name.starts_with(kRolePrefix)) continue;
        const std::string clip = "hosted:" + std::to_string(entry.animation);
        clips.push_back({entry.animation, clip});
        t.roles.try_emplace(name, clip);
        std::vector<HostedEvent>& list = t.events[name];
        for (const ObjectClipEvent& e : entry.events) list.push_back({e.id, e.frame});
    }
    return t;
}

} // namespace qz::game
