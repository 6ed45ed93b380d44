#include "support/scene/Terrain.h"

#include "support/archive/Bytes.h"
#include "support/scene/RenderResource.h"

namespace qz::testkit {
namespace {

constexpr uint8_t kUnread = 0xCD;

void fill(Bytes& b, size_t count) {
    for (size_t i = 0; i < count; ++i) b.u8(kUnread);
}

uint32_t countOf(const std::optional<uint32_t>& stored, size_t real) {
    return stored ? *stored : uint32_t(real);
}

} // namespace

TerrainImage writeTerrain(uint32_t id, const Terrain& t) {
    TerrainImage image;
    Bytes b;
    fill(b, 16); // one unread word and the three pointer slots
    std::optional<uint32_t> textures, materials;
    if (t.textures) {
        textures = uint32_t(b.size());
        b.raw(idTable(*t.textures));
    }
    if (t.materials) {
        materials = uint32_t(b.size());
        b.raw(idTable(*t.materials));
    }
    b.align(16);
    const uint32_t h = image.header = uint32_t(b.size());
    fill(b, 88); // header; the fields are patched below
    const auto field = [&](size_t at, uint32_t value) { b.putU32(h + at, value); };

    image.cells = uint32_t(b.size());
    for (const TerrainCell& c : t.cells) {
        b.f32(c.centre[0]).f32(c.centre[1]).f32(c.centre[2]);
        fill(b, 4);
        b.f32(c.half[0]).f32(c.half[1]).f32(c.half[2]);
        fill(b, 4);
    }
    image.groups = uint32_t(b.size());
    for (const TerrainGroup& g : t.groups) {
        b.u32(g.material).u32(g.buffer);
        fill(b, 4);
        b.u8(g.flags);
        fill(b, 3);
        for (int32_t slot : g.textures) b.i32(slot);
    }
    const uint32_t formats = uint32_t(b.size());
    for (const StoredLayout& layout : t.formats) b.raw(layout.write());
    b.align(4);
    image.buffers = uint32_t(b.size());
    b.zeros(16 * t.buffers.size());
    image.chunkTable = uint32_t(b.size());
    b.zeros(4 * t.cells.size());
    for (const std::vector<TerrainChunk>& list : t.chunkLists) {
        image.chunkLists.push_back(uint32_t(b.size()));
        b.u16(uint16_t(list.size()));
        fill(b, 2);
        for (const TerrainChunk& c : list) b.u16(c.group).u16(c.count).u32(c.first);
    }
    for (size_t c = 0; c < t.cells.size(); ++c)
        if (t.cells[c].chunkList >= 0)
            b.putU32(image.chunkTable + 4 * c, image.chunkLists.at(size_t(t.cells[c].chunkList)) - h);
    image.indices = uint32_t(b.size());
    for (uint16_t index : t.indices) b.u16(index);
    for (size_t i = 0; i < t.buffers.size(); ++i) {
        b.align(4);
        const size_t at = image.buffers + 16 * i;
        b.putU32(at, uint32_t(b.size()) - h).putU32(at + 4, 0xCDCDCDCD);
        b.putU32(at + 8, t.buffers[i].vertexCount).putU32(at + 12, t.buffers[i].format);
        b.raw(t.buffers[i].vertices);
    }

    field(32, image.cells - h);
    field(36, countOf(t.cellCount, t.cells.size()));
    field(40, image.groups - h);
    field(44, countOf(t.groupCount, t.groups.size()));
    field(48, formats - h);
    field(52, countOf(t.formatCount, t.formats.size()));
    field(60, image.buffers - h);
    field(64, countOf(t.bufferCount, t.buffers.size()));
    field(68, image.chunkTable - h);
    field(80, image.indices - h);
    field(84, countOf(t.indexCount, t.indices.size()));

    DrmSection& s = image.section;
    s.type = render_resource::kSectionType;
    s.subtype = render_resource::kTerrain;
    s.id = id;
    if (t.headerPointer) s.localPointers.push_back({4, h});
    if (textures) s.localPointers.push_back({8, *textures});
    if (materials) s.localPointers.push_back({12, *materials});
    s.alwaysWriteBlock = true;
    s.data = std::move(b).data();
    return image;
}

} // namespace qz::testkit
