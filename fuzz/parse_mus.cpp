// Music scripts, then the sequencer run over the first sequence for a few
// positions. Malformed input may only raise FormatError.
#include "audio/MusFile.h"
#include "audio/MusSequencer.h"
#include "vrx/FormatError.h"

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::audio::MusFile mus;
    try {
        mus = qz::audio::parseMus(data, size);
    } catch (const qz::vrx::FormatError&) {
        return 0;
    }
    if (mus.sequences.empty()) return 0;
    qz::audio::MusSequencer sequencer(mus);
    std::array<uint8_t, 256> vars{};
    for (uint64_t ms = 0; ms < 4000; ms += 250) sequencer.advance(ms, vars.data(), 0.25f);
    (void)sequencer.stemGains();
    return 0;
}
