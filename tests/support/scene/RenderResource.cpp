#include "support/scene/RenderResource.h"

#include "support/archive/Bytes.h"

#include <algorithm>

namespace qz::testkit {
namespace {

constexpr uint8_t kUnread = 0xCD;

void fill(Bytes& b, size_t count) {
    for (size_t i = 0; i < count; ++i) b.u8(kUnread);
}

void writeGroup(Bytes& b, const ModelGroup& g) {
    fill(b, 16);
    b.u32(g.firstIndex).u32(g.triangles);
    fill(b, 4);
    b.u8(g.flags);
    fill(b, 3);
    b.u32(g.value);
    fill(b, 4);
    b.u32(g.materialSlot);
    for (int32_t slot : g.textureSlots) b.i32(slot);
    fill(b, 4);
}

} // namespace

std::vector<uint8_t> idTable(const std::vector<uint32_t>& ids) {
    Bytes b;
    b.u32(uint32_t(ids.size()));
    for (uint32_t id : ids) b.u32(id);
    return std::move(b).data();
}

DrmSection drawMaterialSection(uint32_t id, const DrawMaterial& m) {
    const size_t end = m.references.empty() ? m.size : std::max(m.size, m.referencesAt + 16 * m.references.size());
    DrmSection s;
    s.type = render_resource::kMaterialSection;
    s.id = id;
    s.alwaysWriteBlock = true;

    // Bytes 0-47 are read by no reader; from 48 on they are zero unless set.
    Bytes d;
    for (int i = 0; i < 48; ++i) d.u8(0xEE);
    d.padTo(end);
    if (end >= 60) d.putU32(56, m.alphaMode);
    if (end >= 68) d.putU32(64, m.flags);
    if (end >= 72) d.putU32(68, m.shadowWord);
    if (end >= 77) d.putU8(76, m.alphaRef);
    for (size_t k = 0; k < m.references.size(); ++k) {
        const DrawMaterial::Reference& r = m.references[k];
        const uint32_t slot = uint32_t(m.referencesAt + 16 * k);
        d.putU32(slot, r.texture).putU32(slot + 8, r.param).putU8(slot + 13, r.sampler);
        (r.fifthList ? s.fifthList : s.thirdList).push_back({slot, render_resource::kTextureRef});
    }
    s.data = std::move(d).data();
    s.data.resize(end);
    return s;
}

ModelImage writeRenderModel(uint32_t id, const RenderModel& m) {
    ModelImage image;
    Bytes b;
    fill(b, 16); // the three pointer slots and one unread word
    std::optional<uint32_t> textures, materials;
    if (m.textures) {
        textures = uint32_t(b.size());
        b.raw(idTable(*m.textures));
    }
    if (m.materials) {
        materials = uint32_t(b.size());
        b.raw(idTable(*m.materials));
    }
    b.align(16);
    const uint32_t h = image.header = uint32_t(b.size());

    // Header, offsets patched once the tables are placed.
    b.u32(m.magic).u32(m.flags);
    fill(b, 4);
    b.u32(m.indexCount ? *m.indexCount : uint32_t(m.indices.size()));
    b.f32(m.centre[0]).f32(m.centre[1]).f32(m.centre[2]);
    fill(b, 108 - 28);
    b.u32(0).u32(0);
    fill(b, 4);
    b.u32(0);
    b.u16(m.groupTotal ? *m.groupTotal : uint16_t(m.groups.size()));
    b.u16(m.batchCount ? *m.batchCount : uint16_t(m.batches.size()));

    image.groupTable = uint32_t(b.size());
    for (const ModelGroup& g : m.groups) writeGroup(b, g);
    image.batchTable = uint32_t(b.size());
    b.zeros(52 * m.batches.size());
    image.indexBuffer = uint32_t(b.size());
    for (uint16_t index : m.indices) b.u16(index);
    b.putU32(h + 108, image.groupTable - h).putU32(h + 112, image.batchTable - h).putU32(h + 120, image.indexBuffer - h);

    for (size_t i = 0; i < m.batches.size(); ++i) {
        const ModelBatch& batch = m.batches[i];
        b.align(4);
        image.layouts.push_back(uint32_t(b.size()));
        b.raw(batch.layout.write());
        image.vertices.push_back(uint32_t(b.size()));
        b.raw(batch.vertices);
        b.align(4);
        image.palettes.push_back(uint32_t(b.size()));
        for (uint32_t bone : batch.palette) b.u32(bone);

        const size_t at = image.batchTable + 52 * i;
        b.putF32(at, batch.lodNear).putF32(at + 4, batch.lodFar).putU32(at + 8, batch.groupCount);
        b.putU32(at + 12, batch.paletteCount ? *batch.paletteCount : uint32_t(batch.palette.size()));
        b.putU32(at + 16, image.palettes.back() - h).putU32(at + 20, image.vertices.back() - h);
        for (size_t k = 24; k < 36; ++k) b.putU8(at + k, kUnread);
        b.putU32(at + 36, image.layouts.back() - h).putU32(at + 40, batch.vertexCount);
        for (size_t k = 44; k < 52; ++k) b.putU8(at + k, kUnread);
    }

    DrmSection& s = image.section;
    s.type = render_resource::kSectionType;
    s.subtype = render_resource::kModel;
    s.id = id;
    if (m.headerPointer) s.localPointers.push_back({0, h});
    if (textures) s.localPointers.push_back({4, *textures});
    if (materials) s.localPointers.push_back({8, *materials});
    s.alwaysWriteBlock = true;
    s.data = std::move(b).data();
    return image;
}

} // namespace qz::testkit
