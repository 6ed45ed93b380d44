#pragma once

// The camera-shake definitions of "pc-w\camerashakes.drm": one per dtpdata
// section of 992 bytes, keyed by the section's id.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

namespace qz::game {

/// One camera-shake definition, stored as read.
struct CameraShake {
    /// One of the seven channels (0-2 eye offsets along right, down and
    /// forward in shake units; 3-5 roll, pitch and yaw in degrees; 6 the
    /// field of view in degrees).
    struct Channel {
        std::array<uint8_t, 128> envelope{}; ///< step k = progress x 127, 0..255
        float amplitude = 0.0f;              ///< in the channel's unit
        float period = 0.0f;                 ///< seconds
        float noise = 0.0f;                  ///< percent
        friend bool operator==(const Channel&, const Channel&) = default;
    };
    static constexpr std::size_t kChannels = 7;
    std::array<Channel, kChannels> channels{};
    /// The two floats and the flag at the end of the record; kept with the
    /// definition, the shaker does not use them.
    std::array<float, 2> trailing{};
    bool trailingFlag = false;
    friend bool operator==(const CameraShake&, const CameraShake&) = default;
};

/// The definitions of a camera-shake section file by section id: every
/// section of type 7 whose data is exactly 992 bytes; a later section with
/// the same id replaces an earlier one. The section-file parser's
/// qz::vrx::FormatError passes through.
std::map<uint32_t, CameraShake> parseCameraShakes(const uint8_t* bytes, std::size_t size);

} // namespace qz::game
