#include "scene/VertexFormat.h"

#include "scene/SceneReads.h"
#include "vrx/FormatError.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

namespace qz::scene {
namespace {

/// The nearest float to 1/32767, the scale of signed normalised shorts.
constexpr float kSnorm16 = 3.0518509e-05f;
/// Scale of texture coordinates stored as types 19 and 20.
constexpr float kTexCoordFixed = 1.0f / 2048.0f;

/// The seven roles a scene vertex holds, in the order they are examined.
enum Role : size_t { kPos, kNrm, kUv0, kUv1, kCol, kTan, kBin, kRoleCount };

int roleOf(uint32_t id) {
    switch (id) {
    case vertex_role::kPosition: return kPos;
    case vertex_role::kNormal:
    case vertex_role::kNormalAlt: return kNrm;
    case vertex_role::kTexCoord0: return kUv0;
    case vertex_role::kTexCoord1: return kUv1;
    case vertex_role::kColour: return kCol;
    case vertex_role::kTangent: return kTan;
    case vertex_role::kBinormal: return kBin;
    default: return -1;
    }
}

bool isSupported(uint16_t type) { return type <= 15 || type == 19 || type == 20; }
bool isPackedColour(uint16_t type) { return type >= 4 && type <= 7; }

float f32(const uint8_t* p) { return std::bit_cast<float>(vrx::loadU32(p)); }
float s16(const uint8_t* p) { return float(static_cast<int16_t>(vrx::loadU16(p))); }
float u16(const uint8_t* p) { return float(vrx::loadU16(p)); }

/// Clamps to [0, 1] (NaN to 0) and scales to a byte, halves away from zero.
uint32_t colourByte(float v) {
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return uint32_t(std::lround(v * 255.0f));
}

glm::vec3 signedFromColour(glm::vec3 v, uint16_t type) {
    return isPackedColour(type) ? v * 2.0f - 1.0f : v;
}

using RoleTable = std::array<const VertexElement*, kRoleCount>;

RoleTable sortRoles(const VertexLayout& layout) {
    RoleTable roles{};
    for (const VertexElement& e : layout.elements)
        if (const int r = roleOf(e.role); r >= 0) roles[size_t(r)] = &e;
    return roles;
}

/// Puts the decoded value `v` of `role` (stored as `type`) into `out`.
void place(Vertex& out, size_t role, uint16_t type, const glm::vec4& v) {
    switch (role) {
    case kPos: out.position = glm::vec3(v); break;
    case kNrm: {
        const glm::vec3 n = signedFromColour(glm::vec3(v), type);
        const float length = glm::length(n);
        if (length > 0.0f) out.normal = n / length;
        break;
    }
    case kUv0:
    case kUv1: {
        const float scale = (type == 19 || type == 20) ? kTexCoordFixed : 1.0f;
        (role == kUv0 ? out.uv : out.uv2) = glm::vec2(v.x, v.y) * scale;
        break;
    }
    case kCol:
        out.vertexColour = colourByte(v.x) | colourByte(v.y) << 8 | colourByte(v.z) << 16 | colourByte(v.w) << 24;
        break;
    case kTan: out.tangent = signedFromColour(glm::vec3(v), type); break;
    case kBin: out.binormal = signedFromColour(glm::vec3(v), type); break;
    default: break;
    }
}

} // namespace

VertexLayout readVertexLayout(vrx::ByteView bytes, size_t position) {
    // Past the end, the offsets below could wrap for positions near the
    // largest size; name the first read (or the position itself) instead.
    if (position > bytes.size) {
        const size_t first = position <= SIZE_MAX - 8 ? position + 8 : position;
        throw vrx::FormatError("read past section end at " + std::to_string(first));
    }
    VertexLayout layout;
    const uint16_t count = readU16(bytes, position + 8);
    layout.stride = readU8(bytes, position + 10);
    layout.byteLength = 16 + 8 * size_t(count);
    // Reserve no more elements than the bytes can hold.
    const size_t room = bytes.size > position + 16 ? (bytes.size - position - 16) / 8 + 1 : 0;
    layout.elements.reserve(std::min<size_t>(count, room));
    for (size_t i = 0; i < count; ++i) {
        const size_t at = position + 16 + 8 * i;
        VertexElement e;
        e.role = readU32(bytes, at);
        e.offset = readU16(bytes, at + 4);
        e.type = readU8(bytes, at + 6);
        layout.elements.push_back(e);
    }
    return layout;
}

size_t elementBytes(uint16_t type) {
    switch (type) {
    case 1: case 10: case 13: case 15: case 20: return 8;
    case 2: return 12;
    case 3: return 16;
    default: return 4;
    }
}

bool decodeElement(const uint8_t* s, uint16_t type, glm::vec4& out) {
    out = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    switch (type) {
    case 3: out.w = f32(s + 12); [[fallthrough]];
    case 2: out.z = f32(s + 8); [[fallthrough]];
    case 1: out.y = f32(s + 4); [[fallthrough]];
    case 0: out.x = f32(s); return true;
    case 4: case 5: case 6: case 7:
        out = glm::vec4(s[2], s[1], s[0], s[3]) / 255.0f;
        return true;
    case 8: out = glm::vec4(s[0], s[1], s[2], s[3]); return true;
    case 9: case 19: out.x = s16(s); out.y = s16(s + 2); return true;
    case 10: case 20: out = glm::vec4(s16(s), s16(s + 2), s16(s + 4), s16(s + 6)); return true;
    case 11: out = glm::vec4(s[0], s[1], s[2], s[3]) / 255.0f; return true;
    case 12: out.x = s16(s) * kSnorm16; out.y = s16(s + 2) * kSnorm16; return true;
    case 13: out = glm::vec4(s16(s), s16(s + 2), s16(s + 4), s16(s + 6)) * kSnorm16; return true;
    case 14: out.x = u16(s) / 65535.0f; out.y = u16(s + 2) / 65535.0f; return true;
    case 15: out = glm::vec4(u16(s), u16(s + 2), u16(s + 4), u16(s + 6)) / 65535.0f; return true;
    default: return false;
    }
}

const VertexElement* findElement(const VertexLayout& layout, uint32_t role) {
    const VertexElement* found = nullptr;
    for (const VertexElement& e : layout.elements)
        if (e.role == role) found = &e;
    return found;
}

const uint8_t* checkedVertices(vrx::ByteView bytes, size_t offset, unsigned count, const VertexLayout& layout) {
    requireRange(bytes, offset, count, layout.stride);
    for (const VertexElement& e : layout.elements)
        if (size_t(e.offset) + elementBytes(e.type) > layout.stride)
            throw vrx::FormatError("vertex element outside stride");
    return bytes.data ? bytes.data + offset : nullptr;
}

std::vector<Vertex> readVertices(vrx::ByteView bytes, size_t offset, unsigned count, const VertexLayout& layout,
                                 std::vector<std::string>& warnings, const std::string& name) {
    requireRange(bytes, offset, count, layout.stride);
    if (layout.elements.empty()) throw vrx::FormatError("vertex declaration without position");
    const uint8_t* base = checkedVertices(bytes, offset, count, layout);
    RoleTable roles = sortRoles(layout);
    if (!roles[kPos]) throw vrx::FormatError("vertex declaration without position");

    for (size_t r = 0; r < kRoleCount; ++r) {
        if (!roles[r] || isSupported(roles[r]->type)) continue;
        warnings.push_back(name + ": unsupported vertex format " + std::to_string(roles[r]->type));
        if (r == kPos) return {};
        roles[r] = nullptr;
    }

    std::vector<Vertex> out(count);
    glm::vec4 value;
    for (unsigned v = 0; v < count; ++v) {
        const uint8_t* vertex = base + size_t(v) * layout.stride;
        for (size_t r = 0; r < kRoleCount; ++r) {
            if (!roles[r]) continue;
            decodeElement(vertex + roles[r]->offset, roles[r]->type, value);
            place(out[v], r, roles[r]->type, value);
        }
    }
    return out;
}

} // namespace qz::scene
