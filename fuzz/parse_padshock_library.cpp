// Fuzzes the rumble pattern library parser: any bytes give patterns within
// the format's limits or one of its four errors, and a library that parses
// plays and ticks.
#include "game/feedback/Padshock.h"
#include "game/feedback/Rumble.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<qz::game::RumblePattern> patterns;
    try {
        patterns = qz::game::parsePadshockLibrary(data, size);
    } catch (const std::runtime_error& e) {
        if (std::strncmp(e.what(), "padshock: ", 10) != 0) __builtin_trap();
        return 0;
    }
    std::size_t keys = 0;
    for (const auto& p : patterns) {
        if (p.name.size() > 64 || p.channels.size() > 8) __builtin_trap();
        for (const auto& c : p.channels) keys += c.keys.size();
    }
    if (keys > size / 8 || patterns.size() > 4096) __builtin_trap();

    qz::game::Rumble rumble;
    rumble.setPatterns(std::move(patterns));
    for (std::size_t i = 0; i < rumble.patterns().size() && i < 20; ++i)
        rumble.play(rumble.patterns()[i].name, 1.0f + float(i), 1.0f);
    for (int t = 0; t < 120; ++t) {
        rumble.tick(1.0f / 60.0f);
        if (rumble.motors()[0] > 1.0f || rumble.motors()[1] > 1.0f) __builtin_trap();
    }
    return 0;
}
