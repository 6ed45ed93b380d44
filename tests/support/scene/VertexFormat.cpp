#include "support/scene/VertexFormat.h"

#include "support/archive/Bytes.h"

#include <cstring>
#include <stdexcept>

namespace qz::testkit {

std::vector<uint8_t> StoredLayout::write() const {
    Bytes b;
    b.zeros(8);
    for (size_t i = 0; i < 8; ++i) b.putU8(i, 0xAB);
    b.u16(count ? *count : uint16_t(elements.size())).u8(stride);
    for (int i = 0; i < 5; ++i) b.u8(0xAB);
    for (const StoredElement& e : elements) b.u32(e.role).u16(e.offset).u8(e.type).u8(e.unread);
    return std::move(b).data();
}

unsigned storedTypeBytes(uint8_t type) {
    switch (type) {
    case 0: return 4;
    case 1: return 8;
    case 2: return 12;
    case 3: return 16;
    case 10: case 13: case 15: case 20: return 8;
    default: return 4;
    }
}

StoredVertices::StoredVertices(const StoredLayout& l, unsigned count)
    : layout(l), bytes(size_t(l.stride) * count, 0) {}

StoredVertices& StoredVertices::put(unsigned vertex, uint32_t role, const std::vector<uint8_t>& value) {
    const StoredElement* found = nullptr;
    for (const StoredElement& e : layout.elements)
        if (e.role == role) found = &e;
    if (!found) throw std::logic_error("layout has no such role");
    const size_t at = size_t(vertex) * layout.stride + found->offset;
    if (at + value.size() > bytes.size()) throw std::logic_error("value outside the vertex buffer");
    std::memcpy(bytes.data() + at, value.data(), value.size());
    return *this;
}

std::vector<uint8_t> f32s(std::initializer_list<float> values) {
    Bytes b;
    for (float v : values) b.f32(v);
    return std::move(b).data();
}

std::vector<uint8_t> i16s(std::initializer_list<int16_t> values) {
    Bytes b;
    for (int16_t v : values) b.i16(v);
    return std::move(b).data();
}

std::vector<uint8_t> u16s(std::initializer_list<uint16_t> values) {
    Bytes b;
    for (uint16_t v : values) b.u16(v);
    return std::move(b).data();
}

std::vector<uint8_t> u8s(std::initializer_list<uint8_t> values) { return std::vector<uint8_t>(values); }

} // namespace qz::testkit
