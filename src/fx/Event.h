#pragma once

#include "vrx/Drm.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz::fx {

/// The command an event carries. What each type does is the effect
/// runtime's; the reader only stores the fields.
struct Command {
    int16_t type = 0;
    uint16_t index = 0;
    /// For a slot sound (event kind 2, type 96): the slot in the low byte and
    /// a value passed on in the high byte.
    uint16_t segment = 0;
    uint16_t count = 0;
    std::string name;                 ///< kind 1, type 13 only
    float values[2] = {1.0f, 1.0f};   ///< kind 1, type 13 only
    uint8_t placement = 255;          ///< 255 none; 0 a target, 1 a placed point, 3 the owner's matrix
    uint8_t placementFlag = 0;        ///< kind 0, sub-kind 0: bit 0 of byte 9
    int16_t placementSegment = 0;
    uint32_t targetSection = 0xFFFFFFFFu; ///< kind 0, sub-kind 0: where its target pointer leads
    uint32_t targetOffset = 0;
    int32_t params[3] = {0, 0, 0};
    uint16_t paramWord = 0;           ///< kind 3
    uint8_t paramByte = 0;            ///< kind 3
    float scales[2] = {1.0f, 0.0f};   ///< kind 0, sub-kind 1: two bytes / 127
    int32_t extra[4] = {0, 0, 0, 0};  ///< kind 0, sub-kind 1 of 36 bytes or more
};

/// One record of an event list.
struct Event {
    /// Bits 0-1 the record kind, bit 2 no placement, bits 4-9 sub-trigger,
    /// bits 10-11 trigger, bits 12-15 extra length in words.
    uint16_t code = 0;
    uint16_t time = 0;   ///< 30 Hz frames
    uint8_t mark = 0;    ///< a character; ',' '-' and '.' mean something to the runtime
    Command command;

    /// Whether the event does anything: a command (code & 7 is 1), a
    /// placement with bit 2 of the code clear, or a valid slot sound (code & 7
    /// is 2, type 96, neither low byte of index and segment 255).
    bool isActive() const;
};

/// The event list that starts at `offset` of section `section`: records up
/// to a code of 0xFFFF or the section's end, each 4 x (2 + (code >> 12))
/// bytes. A record that runs past the end is kept with the header fields
/// inside the section. Fields past the end read as 0. Throws what
/// Drm::relocations throws for a malformed relocation block, and
/// std::out_of_range for a section the file does not have.
std::vector<Event> readEvents(const vrx::Drm& drm, unsigned section, uint32_t offset);

} // namespace qz::fx
