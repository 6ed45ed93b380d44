// The global animation data: a section file whose ObjectBase record points
// at the light table and the filter. Malformed input may only raise
// FormatError.
#include "cine/GlobalAnimInfo.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const qz::vrx::Drm file = qz::vrx::parseDrm(std::vector<uint8_t>(data, data + size));
        const qz::app::GlobalAnimInfo info(file);
        for (const auto& light : info.lights)
            if (light && light->ramp.size() != 256) __builtin_trap();
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
