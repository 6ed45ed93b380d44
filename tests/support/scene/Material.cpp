#include "support/scene/Material.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {
namespace {

constexpr uint8_t kFiller = 0xEE;
constexpr uint32_t kHeaderBytes = 116;

} // namespace

DrmSection materialSection(const MaterialSection& m) {
    DrmSection section;
    section.type = 10;
    section.id = m.id;
    section.alwaysWriteBlock = true;

    Bytes b(std::vector<uint8_t>(kHeaderBytes, kFiller));
    b.putU32(48, m.pixelLibrary).putU32(52, m.vertexLibrary).putU32(56, m.alphaMode).putU32(64, m.flags);
    b.putU8(76, m.alphaRef).putU8(80, m.group2Count).putU8(81, m.group1First).putU8(82, m.group2First);
    b.putU32(88, m.pixelCount.value_or(uint32_t(m.pixelConstants.size() / 4)));
    b.putU16(104, m.vertexCount.value_or(uint16_t(m.vertexConstants.size() / 4)));

    const uint32_t stages = uint32_t(b.size());
    for (const MaterialStage& s : m.stages)
        b.u32(s.texture).u32(0xEEEEEEEEu).u32(s.param).u8(s.kind).u8(s.sampler).u16(s.extra);
    const uint32_t pixel = uint32_t(b.size());
    for (uint32_t w : m.pixelConstants) b.u32(w);
    const uint32_t vertex = uint32_t(b.size());
    for (uint32_t w : m.vertexConstants) b.u32(w);

    b.putU32(84, stages).putU32(92, pixel).putU32(108, vertex);
    if (m.stagePointer) section.localPointers.push_back({84, stages});
    if (m.pixelPointer) section.localPointers.push_back({92, pixel});
    if (m.vertexPointer) section.localPointers.push_back({108, vertex});
    section.data = std::move(b).data();
    return section;
}

DrmSection shaderLibSection(uint32_t id, std::vector<uint8_t> data) {
    DrmSection section;
    section.type = 9;
    section.id = id;
    section.data = std::move(data);
    return section;
}

} // namespace qz::testkit
