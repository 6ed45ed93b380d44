// .mul streams. Malformed input may only raise FormatError or, for a
// subtitle language number beyond 64 bits, std::out_of_range.
#include "audio/Mul.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const qz::audio::Mul mul = qz::audio::Mul::parse(data, size);
        if (mul.pcm.samples.size() % mul.pcm.channels != 0) __builtin_trap();
        if (mul.pcm.frames() > mul.numSamples) __builtin_trap();
    } catch (const qz::vrx::FormatError&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}
