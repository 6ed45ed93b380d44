// Fuzzes the light record reader: the input is the data of the one dtpdata
// section of a section file whose relocations mark the cookie slot as a
// texture reference.
#include "formats/Light.h"
#include "support/archive/Drm.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::testkit::DrmFile file;
    qz::testkit::DrmSection& section = file.sections.emplace_back();
    section.type = 7;
    section.id = 1;
    section.data.assign(data, data + size);
    section.fifthList.push_back({2088, 5});
    const qz::vrx::Drm drm = qz::vrx::parseDrm(qz::testkit::writeDrm(file));
    try {
        const std::optional<qz::scene::Light> light = qz::formats::parseLight(drm, 0);
        if (!light) return 0;
        if (light->kind > 1 || light->shadow > 1) __builtin_trap();
        if (light->ramp.size() != 256 || light->ramp[255] != 0) __builtin_trap();
        if (!light->curve.empty() && (light->curve.size() != 256 || !(light->rampScale > 0.0f))) __builtin_trap();
        if (light->cookie != 0 && light->kind != 1) __builtin_trap();
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
