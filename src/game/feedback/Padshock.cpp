#include "game/feedback/Padshock.h"

#include <bit>
#include <stdexcept>

namespace qz::game {
namespace {

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("padshock: ") + what); }

/// Reads one file with running bounds on the keys it may allocate.
class LibraryReader {
public:
    LibraryReader(const uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size), keyBudget_(size / 8) {}

    std::vector<RumblePattern> patterns() {
        const uint32_t count = u32(4);
        if (count > kMaxRumblePatterns) fail("bad count");
        std::vector<RumblePattern> out;
        for (uint32_t i = 0; i < count; ++i) out.push_back(pattern(u32(12 + 8 * std::size_t(i))));
        return out;
    }

private:
    uint32_t u32(std::size_t offset) const { return readPadshockU32(bytes_, size_, offset); }
    float f32(std::size_t offset) const { return readPadshockFloat(bytes_, size_, offset); }

    RumblePattern pattern(std::size_t p) {
        RumblePattern out;
        for (std::size_t k = 0; k < 64; ++k) {
            if (p + 8 + k + 1 > size_) fail("truncated");
            const char c = char(bytes_[p + 8 + k]);
            if (c == '\0') break;
            out.name += c;
        }
        const uint32_t channels = u32(p + 72);
        out.loop = u32(p + 76) == 1;
        out.loopStart = f32(p + 80);
        out.loopEnd = f32(p + 84);
        if (channels > kMaxRumbleChannels) fail("bad channel count");
        std::size_t l = p + 96;
        for (uint32_t c = 0; c < channels; ++c) out.channels.push_back(channel(l));
        return out;
    }

    /// The channel record at `l`; moves `l` to the next one.
    RumbleChannel channel(std::size_t& l) {
        const uint32_t keys = u32(l);
        if (keys > kMaxRumbleKeys || keys > keyBudget_) fail("bad key count");
        keyBudget_ -= keys;
        RumbleChannel out;
        out.kind = int32_t(u32(l + 4));
        out.bias = f32(l + 12);
        out.scale = f32(l + 16);
        out.keys.reserve(keys);
        for (std::size_t j = 0; j < keys; ++j) out.keys.push_back({f32(l + 20 + 8 * j), f32(l + 24 + 8 * j)});
        l += 20 + 8 * std::size_t(keys);
        return out;
    }

    const uint8_t* bytes_;
    std::size_t size_;
    std::size_t keyBudget_; ///< keys the rest of the file may still hold
};

} // namespace

uint32_t readPadshockU32(const uint8_t* bytes, std::size_t size, std::size_t offset) {
    if (offset > size || size - offset < 4) fail("truncated");
    const uint8_t* b = bytes + offset;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

float readPadshockFloat(const uint8_t* bytes, std::size_t size, std::size_t offset) {
    return std::bit_cast<float>(readPadshockU32(bytes, size, offset));
}

std::vector<RumblePattern> parsePadshockLibrary(const uint8_t* bytes, std::size_t size) {
    return LibraryReader(bytes, size).patterns();
}

} // namespace qz::game
