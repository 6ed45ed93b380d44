#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace qz::testkit {

/// Role ids of a stored vertex layout's elements.
namespace vertex_role {
inline constexpr uint32_t kPosition = 0xD2F7D823;
inline constexpr uint32_t kNormal = 0x36F5E414;
inline constexpr uint32_t kNormalAlt = 0x09B1D4EA;
inline constexpr uint32_t kTexCoord0 = 0x8317902A;
inline constexpr uint32_t kTexCoord1 = 0x8E54B6F3;
inline constexpr uint32_t kColour = 0x7E7DD623;
inline constexpr uint32_t kTangent = 0xF1ED11C3;
inline constexpr uint32_t kBinormal = 0x64A86F01;
inline constexpr uint32_t kBlendIndices = 0x5156D8D3;
inline constexpr uint32_t kBlendWeights = 0x48E691C0;
inline constexpr uint32_t kExtra0 = 0x6E3DDDE9;
inline constexpr uint32_t kExtra1 = 0x637EFB30;
inline constexpr uint32_t kExtra2 = 0x67BFE687;
} // namespace vertex_role

/// One stored element: role id, offset in the vertex, storage type.
struct StoredElement {
    uint32_t role = 0;
    uint16_t offset = 0;
    uint8_t type = 0;
    uint8_t unread = 0; ///< byte 7, which readers ignore
};

/// A stored vertex layout: 8 unread bytes, u16 element count, u8 stride,
/// 5 unread bytes, then 8 bytes per element.
struct StoredLayout {
    uint8_t stride = 0;
    std::vector<StoredElement> elements{};
    /// The stored element count; elements.size() when unset.
    std::optional<uint16_t> count{};

    /// 16 + 8 x elements.size() bytes (unread bytes filled with 0xAB).
    std::vector<uint8_t> write() const;
};

/// Bytes of one element of storage `type`: 4, 8, 12, 16 for types 0-3, 8 for
/// 10, 13, 15 and 20, else 4.
unsigned storedTypeBytes(uint8_t type);

/// `count` vertices of `layout`, zero-filled, with values put per element.
struct StoredVertices {
    StoredVertices(const StoredLayout& layout, unsigned count);

    /// Writes `bytes` at the offset of the last element of `role` in
    /// vertex `vertex`.
    StoredVertices& put(unsigned vertex, uint32_t role, const std::vector<uint8_t>& bytes);

    StoredLayout layout;        ///< a copy of the layout written
    std::vector<uint8_t> bytes; ///< count x stride bytes
};

/// Little-endian encodings of element values.
std::vector<uint8_t> f32s(std::initializer_list<float> values);
std::vector<uint8_t> i16s(std::initializer_list<int16_t> values);
std::vector<uint8_t> u16s(std::initializer_list<uint16_t> values);
std::vector<uint8_t> u8s(std::initializer_list<uint8_t> values);

} // namespace qz::testkit
