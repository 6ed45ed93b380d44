// FSB4 banks: every sample header parsed, every sample decoded. Malformed
// input may only ever raise FormatError.
#include "audio/Fsb4.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<qz::audio::FsbSample> samples;
    try {
        samples = qz::audio::parseFsb4(data, size);
    } catch (const qz::vrx::FormatError&) {
        return 0;
    }
    for (const qz::audio::FsbSample& s : samples) {
        try {
            const qz::audio::Pcm pcm = qz::audio::decodeFsbSample(data, size, s);
            if (pcm.channels == 0) __builtin_trap();
        } catch (const qz::vrx::FormatError&) {
        }
    }
    return 0;
}
