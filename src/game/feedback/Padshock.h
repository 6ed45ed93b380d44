#pragma once

// The rumble pattern library of "pc-w\padshock\padshocklib.tfb": named
// patterns of key-framed channels, and the bounded little-endian readers the
// rumble and camera-shake parsers share.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::game {

/// One key of a rumble channel.
struct RumbleKey {
    float time = 0.0f;  ///< pattern time, seconds
    float value = 0.0f; ///< motor level before scale, bias and strength
    friend bool operator==(const RumbleKey&, const RumbleKey&) = default;
};

/// One key-framed channel of a rumble pattern.
struct RumbleChannel {
    /// 0 off, 1 linear, 2 step; any other value is on but contributes 0.
    int32_t kind = 0;
    float bias = 0.0f;
    float scale = 0.0f;
    std::vector<RumbleKey> keys; ///< in file order (times are expected to rise)
    friend bool operator==(const RumbleChannel&, const RumbleChannel&) = default;
};

/// One named rumble pattern.
struct RumblePattern {
    std::string name;        ///< at most 64 characters
    bool loop = false;
    float loopStart = 0.0f;  ///< pattern seconds
    float loopEnd = 0.0f;    ///< pattern seconds
    std::vector<RumbleChannel> channels; ///< at most 8, in file order
    friend bool operator==(const RumblePattern&, const RumblePattern&) = default;
};

/// The little-endian 32-bit word at `offset` of `bytes` (`size` long);
/// std::runtime_error "padshock: truncated" unless offset + 4 <= size.
uint32_t readPadshockU32(const uint8_t* bytes, std::size_t size, std::size_t offset);
/// The same word as a 32-bit float.
float readPadshockFloat(const uint8_t* bytes, std::size_t size, std::size_t offset);

/// Limits of the library file.
inline constexpr uint32_t kMaxRumblePatterns = 4096;
inline constexpr uint32_t kMaxRumbleChannels = 8;
inline constexpr uint32_t kMaxRumbleKeys = 4096; ///< per channel

/// Every pattern of a library file, in file order (duplicate names stay).
/// Throws std::runtime_error "padshock: truncated", "padshock: bad count",
/// "padshock: bad channel count" or "padshock: bad key count"; nothing
/// partial is returned. Records may overlap, so the keys of the whole file
/// are also capped: their total may not pass size / 8 (each key takes 8
/// bytes of the file), which bounds what a small file can make us allocate.
std::vector<RumblePattern> parsePadshockLibrary(const uint8_t* bytes, std::size_t size);

} // namespace qz::game
