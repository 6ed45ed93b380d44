#pragma once

// The world state digest: a 64-bit fingerprint of the simulated state, kept
// as a list of named parts so that a divergence between two runs can be
// traced to the part that differs. Reads the world only; builds everything
// anew on each call (once per self-test step and once at exit).

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::game {
class World;
}

namespace qz::app {

/// One named part of the state and its hash.
struct StatePart {
    std::string name;
    uint64_t hash = 0;
    friend bool operator==(const StatePart&, const StatePart&) = default;
};

/// The seed every part's hash and the digest start from.
inline constexpr uint64_t kStateSeed = 0x14650FB0739D0383ull;
/// The 64-bit FNV prime every mixing step multiplies by.
inline constexpr uint64_t kStatePrime = 0x100000001B3ull;

/// Mixes values into one part's hash by their in-memory bytes (little
/// endian, floats as their bits: -0.0 and 0.0 differ, NaN payloads count).
class StateHasher {
public:
    explicit StateHasher(uint64_t& hash) : h_(hash) {}
    /// h = (h ^ w) * P.
    void word(uint64_t w) { h_ = (h_ ^ w) * kStatePrime; }
    /// h = (h ^ b) * P.
    void byte(uint8_t b) { h_ = (h_ ^ b) * kStatePrime; }
    /// A bool or other 1-byte value.
    void u8(uint8_t v) { byte(v); }
    void flag(bool v) { byte(v ? 1 : 0); }
    /// A 4-byte value as 4 single bytes, lowest first.
    void u32(uint32_t v);
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float v);
    /// An 8-byte value as one word.
    void u64(uint64_t v) { word(v); }
    void f64(double v);
    /// x and y as one word, then z as 4 single bytes.
    void vec3(const glm::vec3& v);
    /// 16 bytes as two words.
    void block16(const void* bytes);
    /// The 16 floats as 8 words, in memory (column) order.
    void mat4(const glm::mat4& m);
    /// Words of 8 while 8 or more bytes remain, the rest as single bytes,
    /// then the length as one word.
    void bytes(std::span<const uint8_t> data);
    void string(std::string_view text);

private:
    uint64_t& h_;
};

/// The parts of the world's state in their fixed order: "player", "camera",
/// "bones", "body N", "dynamic N", "object N NAME", "enemy N", "uber N",
/// "held", "stowed N", "inserted N", "slide N", "placed N", "water N",
/// "water damage N". "body N" are the physics scene's rigid bodies of
/// swinging objects (N their place in its list), "dynamic N" the objects the
/// physics step moves (N the uid); the maps' parts come in ascending key
/// order. The player part ends with the pose's bone matrices, which the
/// "bones" part holds again.
std::vector<StatePart> stateParts(const game::World& world);

/// D = seed; D = (D ^ part.hash) * P for each part in order (names are not
/// mixed in).
uint64_t foldStateParts(std::span<const StatePart> parts);
/// foldStateParts(stateParts(world)).
uint64_t stateDigest(const game::World& world);

/// 16 lower-case hexadecimal digits, zero-padded.
std::string digestText(uint64_t digest);

} // namespace qz::app
