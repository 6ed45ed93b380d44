#pragma once

#include <cstdint>

namespace qz::physics {

/// The most bodies a scene holds; body indices are below this.
inline constexpr uint32_t kMaxBodies = 4096;

/// A body's identifier: index in bits 0-22, sequence number in bits 23-30.
/// A saved scene stores bodies by these values, so a restored state finds a
/// rebuilt body only when it gets back the identifier it had.
struct BodyId {
    static constexpr uint32_t kInvalid = 0xFFFFFFFFu;

    uint32_t value = kInvalid;

    static constexpr BodyId make(uint32_t index, uint8_t sequence) {
        return BodyId{(index & 0x7FFFFFu) | uint32_t(sequence) << 23};
    }
    constexpr uint32_t index() const { return value & 0x7FFFFFu; }
    constexpr uint8_t sequence() const { return uint8_t(value >> 23 & 0xFF); }
    constexpr bool valid() const { return value != kInvalid; }
    friend constexpr bool operator==(BodyId, BodyId) = default;
};

} // namespace qz::physics
