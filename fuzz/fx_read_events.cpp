// Fuzzes the event list reader at any offset: the first four bytes of the
// input are the start offset, the next two the length of a relocation block
// taken from the rest; what remains is the data of section 0. Section 1 is a
// small target for pointers. Only FormatError (a malformed block) may leave
// the reader.
#include "fx/Event.h"
#include "support/archive/Drm.h"
#include "vrx/FormatError.h"

#include <algorithm>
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
        }
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
