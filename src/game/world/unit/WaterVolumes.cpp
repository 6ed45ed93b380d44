// Water volumes: the markup items the unit loader makes of a unit's
// "watervolume" objects, appended after the unit's own markup.

#include "game/world/unit/LoadUnit.h"

#include "game/world/unit/IntroRecords.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace qz::game {
namespace {

constexpr uint32_t kRecordBytes = 176;
constexpr uint8_t kWaterVolume = 10;

struct Record {
    vrx::ByteView data;
    float f(size_t at) const { return std::bit_cast<float>(data.readU32(at)); }
    glm::vec3 v(size_t x, size_t y, size_t z) const { return {f(x), f(y), f(z)}; }
};

/// The position of the last intro whose id is `id`; (0, 0, 0) for none or
/// a negative id.
glm::vec3 linkedPosition(const std::vector<formats::Intro>& intros, int16_t id) {
    glm::vec3 position{0.0f};
    if (id < 0) return position;
    for (const formats::Intro& intro : intros)
        if (introId(intro) == uint16_t(id)) position = intro.position;
    return position;
}

formats::MarkupItem waterVolume(const formats::Intro& intro, const Record& r,
                                const std::vector<formats::Intro>& intros) {
    const glm::vec3 h = r.v(84, 88, 92);
    const float depth = r.f(52);
    const uint16_t flags = r.data.readU16(78);
    const uint32_t links = r.data.readU32(56);
    const int16_t high = int16_t(links >> 16), low = int16_t(links & 0xFFFF);
    const float s = std::sin(intro.rotation.z), c = std::cos(intro.rotation.z);
    const float ex = std::fabs(c) * h.x + std::fabs(s) * h.y;
    const float ey = std::fabs(s) * h.x + std::fabs(c) * h.y;
    const glm::vec3 p = intro.position;

    formats::MarkupItem item;
    item.kind = kWaterVolume;
    item.id = uint16_t(uint32_t(intro.uid) & 0xFFFF);
    std::vector<glm::vec3>& pts = item.points;
    pts.reserve(17);
    pts.push_back({p.x - ex, p.y - ey, p.z - h.z});
    pts.push_back({p.x + ex, p.y + ey, depth > 0.0f ? (p.z - h.z) + depth : p.z + h.z});
    pts.push_back(p);
    pts.push_back(h);
    pts.push_back({c, s, 0.0f});
    const bool flow = (flags & 0x2) != 0;
    for (size_t k = 0; k < 4; ++k) pts.push_back(flow ? r.v(112 + 8 * k, 116 + 8 * k, 160 + 4 * k) : glm::vec3(0.0f));
    const float m = r.f(108);
    for (size_t k = 0; k < 4; ++k) pts.push_back(flow ? glm::vec3(m * r.f(144 + 4 * k), 0.0f, 0.0f) : glm::vec3(0.0f));
    pts.push_back(linkedPosition(intros, high));
    pts.push_back(linkedPosition(intros, low));
    pts.push_back({r.f(60), r.f(64), (flags & 0x1) ? 1.0f : 0.0f});
    pts.push_back({float(low), float(high), 0.0f});
    return item;
}

} // namespace

std::vector<formats::MarkupItem> waterVolumeItems(const vrx::Drm& unit, const std::vector<formats::Intro>& intros,
                                                  const std::map<uint16_t, std::string>& names) {
    std::vector<formats::MarkupItem> items;
    for (const formats::Intro& intro : intros) {
        const auto name = names.find(intro.objectId);
        if (name == names.end() || name->second != "watervolume" || !intro.dtp) continue;
        if (intro.dtp->section >= unit.sections.size())
            throw std::out_of_range("water volume record in section " + std::to_string(intro.dtp->section));
        const std::optional<vrx::ByteView> record = introRecord(unit, intro, kRecordBytes);
        if (!record) continue;
        items.push_back(waterVolume(intro, Record{*record}, intros));
    }
    return items;
}

} // namespace qz::game
