#include "fx/Event.h"

#include "fx/EventReads.h"

namespace qz::fx {
namespace {

constexpr uint16_t kEndOfList = 0xFFFF;
constexpr int16_t kNamedCommand = 13;
constexpr int16_t kSlotSound = 96;

int32_t i32(const formats::ZeroFilled& r, uint64_t at) { return int32_t(r.u32(at)); }

/// Kind 1: a named command (type 13) of 24 bytes or more.
void namedCommand(detail::FileReads& file, vrx::Pointer record, uint64_t length, Command& c) {
    if (c.type != kNamedCommand || length < 24) return;
    const formats::ZeroFilled r = detail::fieldsAt(file.drm(), record);
    if (const std::optional<vrx::Pointer> name = file.pointer(record.section, uint64_t(record.offset) + 12))
        c.name = detail::textAt(file.drm(), *name);
    c.values[0] = r.f32(16);
    c.values[1] = r.f32(20);
}

/// Kind 0: a placement by target (sub-kind 0) or by a placed point (sub-kind 1).
void placement(detail::FileReads& file, vrx::Pointer record, uint64_t length, Command& c) {
    if (length < 16) return;
    const formats::ZeroFilled r = detail::fieldsAt(file.drm(), record);
    const uint8_t subKind = r.u8(8);
    if (subKind == 0) {
        c.placementFlag = r.u8(9) & 1;
        c.placementSegment = int16_t(r.u16(10));
        if (const std::optional<vrx::Pointer> target = file.pointer(record.section, uint64_t(record.offset) + 12)) {
            c.placement = 0;
            c.targetSection = target->section;
            c.targetOffset = target->offset;
        }
    } else if (subKind == 1 && length >= 20) {
        c.placement = 1;
        c.placementSegment = int8_t(r.u8(9));
        c.scales[0] = float(r.u8(14)) / 127.0f;
        c.scales[1] = float(r.u8(15)) / 127.0f;
        c.params[0] = i32(r, 16);
        if (length >= 36)
            for (int k = 0; k < 4; ++k) c.extra[k] = i32(r, 20 + 4 * uint64_t(k));
    }
}

/// Kind 3 of 32 bytes or more: the owner's matrix with three parameters.
void ownerPlacement(const vrx::Drm& drm, vrx::Pointer record, uint64_t length, Command& c) {
    if (length < 32) return;
    const formats::ZeroFilled r = detail::fieldsAt(drm, record);
    c.placement = 3;
    c.paramWord = r.u16(10);
    c.paramByte = r.u8(12);
    for (int k = 0; k < 3; ++k) c.params[k] = i32(r, 20 + 4 * uint64_t(k));
}

} // namespace

bool Event::isActive() const {
    const unsigned k = code & 7;
    if (k == 1) return true;
    if (command.placement != 255 && !(code & 4)) return true;
    return k == 2 && command.type == kSlotSound && (command.index & 0xFF) != 0xFF && (command.segment & 0xFF) != 0xFF;
}

namespace detail {

std::vector<Event> readEvents(FileReads& file, unsigned section, uint32_t offset) {
    const vrx::Drm& drm = file.drm();
    const uint64_t size = sectionSize(drm, section);
    std::vector<Event> events;
    for (uint64_t at = offset; at + 2 <= size;) {
        const formats::ZeroFilled r = fieldsAt(drm, {section, static_cast<uint32_t>(at)});
        Event e;
        e.code = r.u16(0);
        if (e.code == kEndOfList) break;
        e.time = r.u16(2);
        e.mark = r.u8(4);
        e.command.type = int16_t(r.u16(8));
        e.command.index = r.u16(10);
        e.command.segment = r.u16(12);
        e.command.count = r.u16(14);
        const uint64_t length = 4 * (2 + uint64_t(e.code >> 12));
        if (at + length <= size) {
            const vrx::Pointer record{section, static_cast<uint32_t>(at)};
            switch (e.code & 3) {
            case 0: placement(file, record, length, e.command); break;
            case 1: namedCommand(file, record, length, e.command); break;
            case 3: ownerPlacement(drm, record, length, e.command); break;
            default: break;
            }
        }
        events.push_back(std::move(e));
        at += length;
    }
    return events;
}

} // namespace detail

std::vector<Event> readEvents(const vrx::Drm& drm, unsigned section, uint32_t offset) {
    detail::FileReads file(drm);
    return detail::readEvents(file, section, offset);
}

} // namespace qz::fx
