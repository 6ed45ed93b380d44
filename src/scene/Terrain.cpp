#include "scene/Terrain.h"

#include "scene/SceneReads.h"
#include "scene/VertexFormat.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <tuple>

namespace qz::scene {
namespace {

constexpr size_t kCellBytes = 32;
constexpr size_t kGroupBytes = 32;
constexpr size_t kBufferBytes = 16;
constexpr size_t kChunkBytes = 8;
constexpr uint8_t kNoShadowFlag = 0x4;   ///< group flag: clears castsShadow
constexpr uint8_t kShadowOnlyFlag = 0x2; ///< group flag: sets shadowOnly

/// The terrain header's fields, offsets already made absolute.
struct TerrainHeader {
    size_t cells = 0;
    uint32_t cellCount = 0;
    size_t groups = 0;
    uint32_t groupCount = 0;
    size_t formats = 0;
    uint32_t formatCount = 0;
    size_t buffers = 0;
    uint32_t bufferCount = 0;
    size_t chunkTable = 0;
    size_t indices = 0;
    uint32_t indexCount = 0;
};

/// A group: its vertex buffer and the attributes its sub-meshes take.
struct Group {
    uint32_t buffer = 0;
    SubMesh attributes;
};

/// One index range of a chunk: `count` indices from `first`.
struct Range {
    uint32_t first = 0;
    uint32_t count = 0;
};

/// Range lists by (vertex buffer, light set, group); box lists by (vertex
/// buffer, light set). Ordered maps give the walk order of the buffers.
using RangeKey = std::tuple<uint32_t, uint32_t, uint32_t>;
using BoxKey = std::pair<uint32_t, uint32_t>;

/// Squared distance from `p` to the box (0 inside).
float distanceSquared(const glm::vec3& p, const Box& box) {
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        float d = 0.0f;
        if (p[axis] < box.min[axis]) d = box.min[axis] - p[axis];
        else if (p[axis] > box.max[axis]) d = p[axis] - box.max[axis];
        sum += d * d;
    }
    return sum;
}

class TerrainReader {
public:
    TerrainReader(const RenderResourceContext& context, const vrx::Drm::Section& section)
        : context_(context), section_(section), data_(section.data) {}

    void read(std::vector<Mesh>& meshes) {
        const std::optional<uint32_t> header = section_.localPointer(4);
        if (!header) throw vrx::FormatError("no terrain header pointer");
        materials_ = readIdTable(section_, 12);
        textures_ = readIdTable(section_, 8);
        at_ = *header;
        readHeader();
        readFormats();
        readGroups();
        readCells();
        for (uint32_t i = 0; i < header_.bufferCount; ++i) buildBuffer(i, meshes);
    }

private:
    size_t fromHeader(size_t offset) const { return at_ + offset; }
    uint32_t headerU32(size_t offset) const { return readU32(data_, at_ + offset); }

    void readHeader() {
        header_.cells = fromHeader(headerU32(32));
        header_.cellCount = headerU32(36);
        header_.groups = fromHeader(headerU32(40));
        header_.groupCount = headerU32(44);
        header_.formats = fromHeader(headerU32(48));
        header_.formatCount = headerU32(52);
        header_.buffers = fromHeader(headerU32(60));
        header_.bufferCount = headerU32(64);
        header_.chunkTable = fromHeader(headerU32(68));
        header_.indices = fromHeader(headerU32(80));
        header_.indexCount = headerU32(84);
    }

    /// The layouts lie end to end; each read is bounded, so the loop ends
    /// within the data whatever the stored count.
    void readFormats() {
        size_t position = header_.formats;
        for (uint32_t k = 0; k < header_.formatCount; ++k) {
            formats_.push_back(readVertexLayout(data_, position));
            position += formats_.back().byteLength;
        }
    }

    void readGroups() {
        for (uint32_t g = 0; g < header_.groupCount; ++g) {
            const size_t at = header_.groups + kGroupBytes * g;
            Group group;
            SubMesh& sub = group.attributes;
            applyLook(sub, context_.look(context_.material(materials_, readU32(data_, at))));
            for (size_t k = 0; k < 4; ++k) {
                const int32_t slot = readI32(data_, at + 16 + 4 * k);
                sub.extraTextures[k] = slot >= 0 && size_t(slot) < textures_.size() ? textures_[size_t(slot)] : 0;
            }
            const uint8_t flags = readU8(data_, at + 12);
            if (flags & kNoShadowFlag) sub.castsShadow = 0;
            sub.shadowOnly = (flags & kShadowOnlyFlag) ? 1 : 0;
            sub.groupByte = 0;
            sub.layer = 0;
            group.buffer = readU32(data_, at + 4);
            if (group.buffer >= header_.bufferCount)
                throw vrx::FormatError("terrain group vertex buffer out of range");
            groups_.push_back(group);
        }
    }

    Box readCellBox(uint32_t cell) const {
        const size_t at = header_.cells + kCellBytes * cell;
        const glm::vec3 centre{readF32(data_, at), readF32(data_, at + 4), readF32(data_, at + 8)};
        const glm::vec3 half{readF32(data_, at + 16), readF32(data_, at + 20), readF32(data_, at + 24)};
        return {centre - half, centre + half};
    }

    /// The light set of a cell box: equal sets of reaching lights share one
    /// number, numbered in order of first appearance.
    uint32_t lightSetOf(const Box& box) {
        std::vector<uint64_t> bits((context_.lights.size() + 63) / 64, 0);
        for (size_t j = 0; j < context_.lights.size(); ++j) {
            const Light& light = context_.lights[j];
            if (distanceSquared(light.position, box) < light.radius * light.radius) bits[j / 64] |= uint64_t(1) << (j % 64);
        }
        const auto [it, added] = lightSets_.try_emplace(std::move(bits), uint32_t(lightSets_.size()));
        return it->second;
    }

    void readCells() {
        // Chunk lists may be shared between cells: each cell adds its copy.
        for (uint32_t c = 0; c < header_.cellCount; ++c) {
            const uint32_t list = readU32(data_, header_.chunkTable + 4 * size_t(c));
            if (list == 0) continue;
            const Box box = readCellBox(c);
            const uint32_t lightSet = lightSetOf(box);
            const size_t at = fromHeader(list);
            const uint16_t chunks = readU16(data_, at);
            for (uint32_t k = 0; k < chunks; ++k) {
                const size_t chunk = at + 4 + kChunkBytes * k;
                const uint16_t group = readU16(data_, chunk);
                const uint16_t count = readU16(data_, chunk + 2);
                const uint32_t first = readU32(data_, chunk + 4);
                if (group >= groups_.size() || uint64_t(first) + count > header_.indexCount)
                    throw vrx::FormatError("terrain chunk out of range");
                const uint32_t buffer = groups_[group].buffer;
                ranges_[{buffer, lightSet, group}].push_back({first, count});
                std::vector<Box>& boxes = boxes_[{buffer, lightSet}];
                if (boxes.empty() || boxes.back().min != box.min || boxes.back().max != box.max) boxes.push_back(box);
            }
        }
    }

    void buildBuffer(uint32_t i, std::vector<Mesh>& meshes) {
        const size_t at = header_.buffers + kBufferBytes * i;
        const size_t vertices = fromHeader(readU32(data_, at));
        const uint32_t vertexCount = readU32(data_, at + 8);
        const uint32_t format = readU32(data_, at + 12);
        if (format >= formats_.size()) throw vrx::FormatError("terrain vertex declaration out of range");

        Mesh mesh;
        mesh.name = context_.name + "#section " + std::to_string(section_.id) + " terrain vb " + std::to_string(i);
        mesh.vertices = readVertices(data_, vertices, vertexCount, formats_[format], context_.warnings, mesh.name);
        if (mesh.vertices.empty()) return;

        std::map<uint32_t, int16_t> localSets;
        for (auto it = ranges_.lower_bound({i, 0, 0}); it != ranges_.end() && std::get<0>(it->first) == i; ++it) {
            const auto [buffer, lightSet, group] = it->first;
            auto [local, added] = localSets.try_emplace(lightSet, int16_t(0));
            if (added) {
                if (mesh.lightBoxes.size() > size_t(std::numeric_limits<int16_t>::max()))
                    throw vrx::FormatError("too many terrain light sets");
                local->second = int16_t(mesh.lightBoxes.size());
                mesh.lightBoxes.push_back(boxes_.at({buffer, lightSet}));
            }
            for (const Range& range : it->second) appendRange(range, groups_[group], local->second, mesh);
        }
        if (!mesh.indices.empty()) meshes.push_back(std::move(mesh));
    }

    void appendRange(const Range& range, const Group& group, int16_t lightSet, Mesh& mesh) const {
        const size_t at = header_.indices + 2 * size_t(range.first);
        requireRange(data_, at, range.count, 2);
        if (range.count % 3 != 0) throw vrx::FormatError("index count not a multiple of 3");
        if (mesh.indices.size() + range.count > kMaxMeshIndices)
            throw vrx::FormatError("terrain ranges exceed 2^32 indices");
        SubMesh sub = group.attributes;
        sub.firstIndex = uint32_t(mesh.indices.size());
        sub.indexCount = range.count;
        sub.lightSet = lightSet;
        for (uint32_t k = 0; k < range.count; ++k) {
            const uint16_t index = vrx::loadU16(data_.data + at + 2 * size_t(k));
            if (index >= mesh.vertices.size()) throw vrx::FormatError("index out of vertex range");
            mesh.indices.push_back(index);
        }
        appendSubMesh(mesh, sub);
    }

    const RenderResourceContext& context_;
    const vrx::Drm::Section& section_;
    vrx::ByteView data_;
    size_t at_ = 0; ///< H, the header's offset in the data
    TerrainHeader header_;
    std::vector<uint32_t> materials_;
    std::vector<uint32_t> textures_;
    std::vector<VertexLayout> formats_;
    std::vector<Group> groups_;
    std::map<std::vector<uint64_t>, uint32_t> lightSets_;
    std::map<RangeKey, std::vector<Range>> ranges_;
    std::map<BoxKey, std::vector<Box>> boxes_;
};

} // namespace

void buildTerrainMeshes(const RenderResourceContext& context, const vrx::Drm::Section& section,
                        std::vector<Mesh>& meshes) {
    TerrainReader(context, section).read(meshes);
}

} // namespace qz::scene
