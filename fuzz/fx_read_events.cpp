// Fuzzes the event list reader at any offset: the first four bytes of the
// input are the start offset, the next two the length of a relocation block
// taken from the rest; what remains is the data of section 0. Section 1 is a
// small target for pointers. Only FormatError (a malformed block) may leave
// the reader. Each event's sound fields follow its record's fields.
#include "fx/Event.h"
#include "fx/EventSound.h"
#include "support/archive/Drm.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const uint32_t offset = uint32_t(data[0] | data[1] << 8 | data[2] << 16) | uint32_t(data[3]) << 24;
    const size_t blockBytes = std::min<size_t>(data[4] | data[5] << 8, size - 6);
    qz::testkit::DrmFile file;
    file.sections.resize(2);
    qz::testkit::DrmSection& events = file.sections[0];
    events.type = 7;
    events.id = 1;
    events.relocationOverride = std::vector<uint8_t>(data + 6, data + 6 + blockBytes);
    events.data.assign(data + 6 + blockBytes, data + size);
    qz::testkit::DrmSection& target = file.sections[1];
    target.type = 7;
    target.id = 2;
    target.data = {'n', 'a', 'm', 'e'};
    const qz::vrx::Drm drm = qz::vrx::parseDrm(qz::testkit::writeDrm(file));
    try {
        const std::vector<qz::fx::Event> list = qz::fx::readEvents(drm, 0, offset);
        // Every record takes 8 bytes or more of the section.
        if (list.size() > events.data.size() / 8 + 1) __builtin_trap();
        for (const qz::fx::Event& e : list) {
            if (e.code == 0xFFFF) __builtin_trap();
            const uint8_t p = e.command.placement;
            if (p != 255 && p != 0 && p != 1 && p != 3) __builtin_trap();
            if (!e.command.name.empty() && e.command.type != 13) __builtin_trap();
            const qz::fx::EventSound s = qz::fx::eventSound(e);
            if (s.kind != p || s.frame != e.time) __builtin_trap();
            // Only a target names a record, and it lies in the file.
            if ((p == 0) != (s.sound.section != 0xFFFFFFFFu)) __builtin_trap();
            if (p == 0 && s.sound.section >= drm.sections.size()) __builtin_trap();
            // Counts come with the owner's matrix only, B and C with it too.
            if (p != 3 && (s.counts != std::array<uint8_t, 3>{} || s.dtp[1] != 0 || s.dtp[2] != 0)) __builtin_trap();
            if (p == 3 && (s.counts[0] | s.counts[1] << 8) != e.command.paramWord) __builtin_trap();
            // Volume bytes over 127: at most 255 / 127; nothing else varies.
            if (!(s.volume >= 0.0f && s.volume <= 255.0f / 127.0f && s.volumeRange >= 0.0f &&
                  s.volumeRange <= 255.0f / 127.0f))
                __builtin_trap();
            if (p != 1 && (s.volume != 1.0f || s.volumeRange != 0.0f)) __builtin_trap();
            if (s.semitones != 0.0f || s.semitoneRange != 0.0f || s.delay != 0.0f || s.delayRange != 0.0f)
                __builtin_trap();
        }
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
