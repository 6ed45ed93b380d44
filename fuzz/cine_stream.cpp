// A .mul file through the cinematic stream readers: the stream joined from
// its packets, the header, then every frame to the end. Malformed input may
// only raise FormatError; every block a header names lies inside the
// channel values, and frame text lies inside the stream.
#include "cine/CineReader.h"
#include "cine/CineStream.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const std::vector<char> stream = qz::formats::mulCinematicData(reinterpret_cast<const char*>(data), size);
        const qz::formats::Cine cine = qz::formats::parseCine(stream.data(), stream.size());
        for (const qz::formats::Cine::Actor& a : cine.actors)
            if (uint64_t(a.channel) + 3 + 14ull * a.boneCount > cine.channelCount) __builtin_trap();
        qz::formats::CineReader reader(stream.data(), stream.size(), cine);
        while (reader.next()) {
            if (reader.values.size() != cine.channelCount) __builtin_trap();
            if (reader.text && (reader.text < stream.data() ||
                                reader.text + reader.textLength > stream.data() + stream.size()))
                __builtin_trap();
        }
        if (reader.next()) __builtin_trap();
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
