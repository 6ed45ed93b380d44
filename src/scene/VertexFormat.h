#pragma once

#include "scene/model/Vertex.h"
#include "vrx/ByteView.h"

#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::scene {

/// Role ids of the elements of a stored vertex layout.
namespace vertex_role {
inline constexpr uint32_t kPosition = 0xD2F7D823;     ///< words 0-2
inline constexpr uint32_t kNormal = 0x36F5E414;       ///< words 3-5
inline constexpr uint32_t kNormalAlt = 0x09B1D4EA;    ///< words 3-5, a second id for the normal
inline constexpr uint32_t kTexCoord0 = 0x8317902A;    ///< words 6-7
inline constexpr uint32_t kTexCoord1 = 0x8E54B6F3;    ///< words 9-10
inline constexpr uint32_t kColour = 0x7E7DD623;       ///< word 11
inline constexpr uint32_t kTangent = 0xF1ED11C3;      ///< words 12-14
inline constexpr uint32_t kBinormal = 0x64A86F01;     ///< words 15-17
inline constexpr uint32_t kBlendIndices = 0x5156D8D3; ///< four bone index bytes (render models)
inline constexpr uint32_t kBlendWeights = 0x48E691C0; ///< four weight bytes (render models)
inline constexpr uint32_t kExtra0 = 0x6E3DDDE9;       ///< first extra per-vertex input
inline constexpr uint32_t kExtra1 = 0x637EFB30;       ///< second extra per-vertex input
inline constexpr uint32_t kExtra2 = 0x67BFE687;       ///< third extra per-vertex input
} // namespace vertex_role

/// One element of a stored vertex layout.
struct VertexElement {
    uint32_t role = 0;   ///< role id (namespace vertex_role); unknown ids are kept
    uint16_t offset = 0; ///< bytes from the start of the vertex
    uint16_t type = 0;   ///< storage type, see decodeElement
};

/// A stored vertex layout: 16 header bytes, then 8 bytes per element.
struct VertexLayout {
    uint16_t stride = 0;                 ///< bytes from one vertex to the next
    std::vector<VertexElement> elements; ///< stored order
    size_t byteLength = 0;               ///< 16 + 8 x the element count: the stored size
};

/// Reads the layout at `position` in `bytes` (element count u16 at 8, stride
/// u8 at 10, elements from 16: role u32, offset u16, type u8). A read that
/// does not fit throws vrx::FormatError "read past section end at <offset>".
VertexLayout readVertexLayout(vrx::ByteView bytes, size_t position);

/// Byte size of one element of storage `type` (4 for unsupported types).
size_t elementBytes(uint16_t type);

/// Decodes one element of storage `type` at `source` (elementBytes(type)
/// readable bytes) into `out`, which starts as (0, 0, 0, 1). False, with
/// `out` = (0, 0, 0, 1), for an unsupported type (16 to 18, above 20).
bool decodeElement(const uint8_t* source, uint16_t type, glm::vec4& out);

/// The element of `layout` with role id `role`; the later one when the role
/// is named twice; null when absent.
const VertexElement* findElement(const VertexLayout& layout, uint32_t role);

/// The first byte of `count` vertices of `layout` at `offset` in `bytes`,
/// after checking that they lie inside the bytes (else vrx::FormatError
/// "range past section end") and that every element lies inside the stride
/// (else "vertex element outside stride"). From the result, every element
/// of every one of the vertices may be read unchecked.
const uint8_t* checkedVertices(vrx::ByteView bytes, size_t offset, unsigned count, const VertexLayout& layout);

/// Converts `count` stored vertices at `offset` (one every `layout.stride`
/// bytes) into scene vertices. Throws vrx::FormatError "range past section
/// end", "vertex declaration without position" or "vertex element outside
/// stride" for structural faults. An unsupported storage type appends
/// `name` + ": unsupported vertex format <type>" to `warnings` once for its
/// role; that role keeps its defaults, except the position, for which the
/// result is empty. `count` 0 gives an empty result after the checks.
std::vector<Vertex> readVertices(vrx::ByteView bytes, size_t offset, unsigned count, const VertexLayout& layout,
                                 std::vector<std::string>& warnings, const std::string& name);

} // namespace qz::scene
