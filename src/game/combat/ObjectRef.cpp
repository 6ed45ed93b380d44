#include "game/combat/ObjectRef.h"

#include "formats/SectionRefs.h"
#include "game/combat/ObjectFields.h"

#include <limits>

namespace qz::game {

namespace {

constexpr uint32_t kRecordSlot = 200;
constexpr uint32_t kAnimationCountOffset = 84;
constexpr uint32_t kAnimationListSlot = 88;
constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kEntryEventIdOffset = 4;
constexpr uint32_t kEntryNameSlot = 8;
constexpr uint32_t kEventsStart = 4;
constexpr uint32_t kEventRecordHead = 8;
constexpr uint16_t kEventListEnd = 0xFFFF;

/// The events of one event section.
std::vector<ObjectClipEvent> scanEvents(const vrx::Drm::Section& section) {
    std::vector<ObjectClipEvent> events;
    const uint64_t size = section.data.size;
    for (uint64_t pos = kEventsStart; pos + kEventRecordHead <= size;) {
        const uint16_t h = *fieldU16(section, pos);
        if (h == kEventListEnd) break;
        if ((h & 3) == 2)
            events.push_back({fieldI16(section, pos + 8).value_or(0), fieldI16(section, pos + 10).value_or(0),
                              *fieldU16(section, pos + 2)});
        pos += kEventRecordHead + uint64_t(h >> 12) * 4;
    }
    return events;
}

} // namespace

std::optional<ObjectRef> loadObjectDrm(const vrx::BigfileSet& bigfiles, std::string_view name) {
    std::optional<std::vector<uint8_t>> bytes = bigfiles.read("pc-w\\" + std::string(name) + ".drm");
    if (!bytes) return std::nullopt;
    return objectRecordOf(vrx::parseDrm(std::move(*bytes)));
}

std::optional<ObjectRef> objectRecordOf(vrx::Drm drm) {
    const vrx::Drm::Section* object = nullptr;
    for (const vrx::Drm::Section& s : drm.sections)
        if (s.type == vrx::section::kObject) {
            object = &s;
            break;
        }
    if (object == nullptr) return std::nullopt;
    const std::optional<uint32_t> id = fieldU32(*object, 0);
    if (!id) return std::nullopt;
    const std::optional<unsigned> base = formats::findSection(drm, vrx::section::kDtpData, *id);
    if (!base) return std::nullopt;
    const auto pointers = drm.relocations(*base);
    const auto record = pointers.find(kRecordSlot);
    if (record == pointers.end()) return std::nullopt;
    return ObjectRef{std::move(drm), *base, record->second};
}

ObjectClipEventMap readClipEvents(const ObjectRef& object) {
    ObjectClipEventMap result;
    const vrx::Drm::Section& base = object.base();
    const auto basePointers = object.drm.relocations(object.baseSection);
    const auto list = basePointers.find(kAnimationListSlot);
    if (list == basePointers.end()) return result;
    const uint32_t count = base.data.size > 87 ? *fieldU32(base, kAnimationCountOffset) : 0;
    if (count > kMaxObjectAnimations) return result;

    const vrx::Pointer table = list->second;
    const vrx::Drm::Section& tableSection = object.drm.sections.at(table.section);
    const auto tablePointers = object.drm.relocations(table.section);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = uint64_t(table.offset) + uint64_t(kEntrySize) * i;
        const uint64_t nameSlot = entry + kEntryNameSlot;
        if (nameSlot > std::numeric_limits<uint32_t>::max()) break;
        const auto name = tablePointers.find(uint32_t(nameSlot));
        if (name == tablePointers.end()) continue;
        std::string clip = fieldText(object.drm, name->second.section, name->second.offset);
        if (result.contains(clip)) continue;
        ObjectClipEvents entryEvents;
        entryEvents.animation = fieldU16(tableSection, entry).value_or(0);
        const uint32_t eventId = fieldU32(tableSection, entry + kEntryEventIdOffset).value_or(0);
        if (const std::optional<unsigned> events = formats::findSection(object.drm, vrx::section::kDtpData, eventId))
            entryEvents.events = scanEvents(object.drm.sections[*events]);
        result.emplace(std::move(clip), std::move(entryEvents));
    }
    return result;
}

} // namespace qz::game
