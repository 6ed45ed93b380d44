// Fuzzes the camera-shake definitions: a section file of any bytes gives
// definitions or the section-file parser's error; the definitions play.
#include "game/feedback/CameraShaker.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::map<uint32_t, qz::game::CameraShake> shakes;
    try {
        shakes = qz::game::parseCameraShakes(data, size);
    } catch (const qz::vrx::FormatError&) {
        return 0;
    }
    qz::game::CameraShaker shaker;
    std::vector<uint32_t> ids;
    for (const auto& [id, shake] : shakes) ids.push_back(id);
    shaker.setShakes(std::move(shakes));
    for (std::size_t i = 0; i < ids.size() && i < 8; ++i) shaker.start(ids[i], 0.25f * float(i + 1));
    for (int t = 0; t < 130; ++t) shaker.tick(1.0f / 60.0f);
    for (const auto& slot : shaker.slots())
        if (slot.shake) __builtin_trap(); // every shake has run out after 2 s
    return 0;
}
