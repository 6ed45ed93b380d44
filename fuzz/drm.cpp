// Section files: parsing (with CDRM unpacking) and every relocation query on
// every section. Malformed input may only ever raise FormatError.
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

using qz::vrx::Drm;
using qz::vrx::FormatError;

template <typename F>
void attempt(F&& f) {
    try {
        f();
    } catch (const FormatError&) {
    }
}

void querySlot(const Drm::Section& s, uint32_t offset) {
    attempt([&] { (void)s.localPointer(offset); });
    attempt([&] { (void)s.findLocalPointer(offset); });
    attempt([&] { (void)s.requireLocalPointer(offset); });
    attempt([&] { (void)s.idRefType(offset); });
    attempt([&] { (void)s.resourceRefType(offset); });
}

void querySection(const Drm& drm, unsigned index) {
    const Drm::Section& s = drm.sections[index];
    std::vector<uint32_t> offsets = {0, 4, 8, 12, uint32_t(s.data.size), uint32_t(s.data.size) - 4, 0xFFFFFFFCu};
    attempt([&] {
        for (const auto& [slot, target] : drm.relocations(index)) {
            // Every pointer the map resolves names an existing section.
            drm.requireBytes(target, 4, "fuzz target");
            if (offsets.size() < 16) offsets.push_back(slot);
        }
    });
    for (uint32_t offset : offsets) querySlot(s, offset);
    attempt([&] { drm.requireBytes({index, 0}, s.data.size, "fuzz section"); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Drm drm;
    try {
        drm = qz::vrx::parseDrm(std::vector<uint8_t>(data, data + size));
    } catch (const FormatError&) {
        return 0;
    }
    for (unsigned i = 0; i < drm.sections.size(); ++i) querySection(drm, i);

    // Out-of-range section numbers are the caller's fault: std::out_of_range.
    const auto count = unsigned(drm.sections.size());
    try {
        (void)drm.relocations(count);
        __builtin_trap();
    } catch (const std::out_of_range&) {
    }
    try {
        drm.requireBytes({count, 0}, 0, "fuzz");
        __builtin_trap();
    } catch (const std::out_of_range&) {
    }
    return 0;
}
