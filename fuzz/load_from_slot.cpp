// Fuzzes loading a save slot with the input as the slot file's bytes into
// a sample_objects World: a refused load prints one "load failed" line and
// leaves the World's state digest as it was; a loaded game ticks 60 times.
#include "support/game/SampleGame.h"
#include "ScratchDirectory.h"
#include "save/SaveSlot.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static qz::testkit::SampleGame sample("sample_objects");
    static const std::filesystem::path dir = qz::fuzz::scratchDirectory().path();
    qz::game::World& w = sample.w();
    {
        std::ofstream out(dir / "slot.qzsave", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::filesystem::remove(dir / "slot.qzsave.bak");
    const std::uint64_t before = qz::testkit::savedStateDigest(w);
    if (!qz::save::loadFromSlot(w, "slot", dir)) {
        if (qz::testkit::savedStateDigest(w) != before) __builtin_trap();
        return 0;
    }
    sample.play(60);
    return 0;
}
