// Wave sections of a section file registered with the mixer, then one block
// mixed from each registered sound. Malformed input may only raise FormatError.
#include "audio/Mixer.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::audio::Mixer mixer;
    try {
        mixer.loadBank(qz::vrx::parseDrm(std::vector<uint8_t>(data, data + size)));
    } catch (const qz::vrx::FormatError&) {
    }
    qz::audio::VoiceParams params;
    params.loop = true;
    for (const auto& [id, pcm] : mixer.sounds) (void)mixer.playSound(id, params);
    std::vector<float> out(2 * 256);
    mixer.mix(out.data(), 256);
    for (float v : out)
        if (!std::isfinite(v)) __builtin_trap();
    return 0;
}
