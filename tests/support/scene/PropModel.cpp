// Render models of boxes and the tiled textures the sample install's
// grounds and props are drawn with.
#include "support/scene/PropModel.h"

#include "support/scene/LitPrograms.h"
#include "support/scene/VertexFormat.h"

#include <glm/common.hpp>

#include <algorithm>
#include <stdexcept>

namespace qz::testkit {
namespace {

namespace role = vertex_role;

constexpr uint16_t kSize = 64;
constexpr unsigned kLevels = 7; // 64 down to 1
constexpr uint32_t kTwoSided = 0x80;

uint32_t mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

/// The shade (0-255) of texel (x, y) of `kind`: tile faces vary by tile,
/// joints are dark.
int shade(GroundKind kind, unsigned x, unsigned y, uint32_t seed) {
    unsigned tileX = 0, tileY = 0;
    bool joint = false;
    switch (kind) {
    case GroundKind::Floor: // flags of 16 x 16 texels
        tileX = x / 16, tileY = y / 16;
        joint = x % 16 == 0 || y % 16 == 0;
        break;
    case GroundKind::Wall: { // bricks of 16 x 8, every other row offset by half a brick
        tileY = y / 8;
        const unsigned shifted = x + (tileY % 2) * 8;
        tileX = (shifted / 16) % 4;
        joint = y % 8 == 0 || shifted % 16 == 0;
        break;
    }
    case GroundKind::Water: // glazed tiles of 8 x 8 with light joints
        tileX = x / 8, tileY = y / 8;
        if (x % 8 == 0 || y % 8 == 0) return 255;
        break;
    }
    if (joint) return 70;
    const uint32_t h = mix(seed * 7919u + tileX * 131u + tileY * 977u + uint32_t(kind));
    const int grain = int(mix(seed + x * 64u + y) % 17u) - 8; // speckle within a tile
    return 190 + int(h % 50u) + grain;
}

uint8_t scaled(uint8_t channel, int shadeValue) {
    return uint8_t(std::clamp(int(channel) * shadeValue / 255, 0, 255));
}
const StoredLayout kLayout{.stride = 32,
                           .elements = {{role::kPosition, 0, 2}, {role::kNormal, 12, 2}, {role::kTexCoord0, 24, 1}}};
const StoredLayout kSkinnedLayout{.stride = 40,
                                  .elements = {{role::kPosition, 0, 2},
                                               {role::kNormal, 12, 2},
                                               {role::kTexCoord0, 24, 1},
                                               {role::kBlendIndices, 32, 8},
                                               {role::kBlendWeights, 36, 8}}};

/// The six faces of a box: normal axis and sign, then the two axes spanning it.
struct Side {
    int axis;
    float sign;
    int u, v;
};
constexpr Side kSides[6] = {{0, -1, 1, 2}, {0, 1, 1, 2}, {1, -1, 0, 2}, {1, 1, 0, 2}, {2, -1, 0, 1}, {2, 1, 0, 1}};

} // namespace

Pcd9Texture groundTexture(GroundKind kind, std::array<uint8_t, 3> colour, uint32_t seed) {
    Pcd9Texture t;
    t.format = pcd9::kA8R8G8B8;
    t.width = t.height = kSize;
    t.levelCount = kLevels;
    // Level 0, then each level the average of the four texels above it.
    std::vector<uint8_t> level(size_t(kSize) * kSize * 4);
    for (unsigned y = 0; y < kSize; ++y)
        for (unsigned x = 0; x < kSize; ++x) {
            const int s = shade(kind, x, y, seed);
            uint8_t* texel = &level[(size_t(y) * kSize + x) * 4];
            texel[0] = scaled(colour[2], s); // B
            texel[1] = scaled(colour[1], s); // G
            texel[2] = scaled(colour[0], s); // R
            texel[3] = 255;                  // A
        }
    t.pixels = level;
    for (unsigned size = kSize / 2; size >= 1; size /= 2) {
        const unsigned above = size * 2;
        std::vector<uint8_t> next(size_t(size) * size * 4);
        for (unsigned y = 0; y < size; ++y)
            for (unsigned x = 0; x < size; ++x)
                for (unsigned c = 0; c < 4; ++c) {
                    unsigned sum = 0;
                    for (unsigned k = 0; k < 4; ++k)
                        sum += level[((size_t(2 * y + k / 2) * above) + 2 * x + k % 2) * 4 + c];
                    next[(size_t(y) * size + x) * 4 + c] = uint8_t((sum + 2) / 4);
                }
        t.pixels.insert(t.pixels.end(), next.begin(), next.end());
        level = std::move(next);
    }
    return t;
}

ModelMaterial groundMaterial(uint32_t id, uint32_t texture) {
    MaterialSection m;
    m.id = id;
    m.flags = kTwoSided;
    m.group1First = m.group2First = 1;
    m.stages = {MaterialStage{.texture = texture, .param = 1, .kind = 1, .sampler = 0}};
    return ModelMaterial{.section = lit::useLit(m)};
}

RenderModel boxModel(const std::vector<PropBox>& boxes, uint32_t material) {
    const unsigned count = unsigned(boxes.size() * 24);
    if (count > 65535) throw std::logic_error("testkit: too many boxes for one prop batch");
    const bool skinned = std::any_of(boxes.begin(), boxes.end(), [](const PropBox& b) { return b.bone >= 0; });
    const StoredLayout& layout = skinned ? kSkinnedLayout : kLayout;
    StoredVertices v(layout, count);
    RenderModel m;
    unsigned at = 0;
    glm::vec3 low(1e30f), high(-1e30f);
    for (const PropBox& box : boxes) {
        low = glm::min(low, box.low);
        high = glm::max(high, box.high);
        for (const Side& side : kSides) {
            const uint16_t first = uint16_t(at);
            for (int k = 0; k < 4; ++k) {
                const bool du = k == 1 || k == 2, dv = k >= 2;
                glm::vec3 p;
                p[side.axis] = side.sign < 0 ? box.low[side.axis] : box.high[side.axis];
                p[side.u] = du ? box.high[side.u] : box.low[side.u];
                p[side.v] = dv ? box.high[side.v] : box.low[side.v];
                glm::vec3 n(0.0f);
                n[side.axis] = side.sign;
                v.put(at, role::kPosition, f32s({p.x, p.y, p.z}));
                v.put(at, role::kNormal, f32s({n.x, n.y, n.z}));
                v.put(at, role::kTexCoord0, f32s({float(du), float(dv)}));
                if (skinned) {
                    v.put(at, role::kBlendIndices, u8s({uint8_t(std::max(box.bone, 0)), 0, 0, 0}));
                    v.put(at, role::kBlendWeights, u8s({255, 0, 0, 0}));
                }
                ++at;
            }
            m.indices.insert(m.indices.end(), {first, uint16_t(first + 1), uint16_t(first + 2), first,
                                               uint16_t(first + 2), uint16_t(first + 3)});
        }
    }
    const glm::vec3 centre = (low + high) / 2.0f;
    m.centre = {centre.x, centre.y, centre.z};
    m.batches = {ModelBatch{.lodNear = 0, .lodFar = 100000.0f, .groupCount = 1, .layout = layout,
                            .vertices = v.bytes, .vertexCount = count}};
    m.groups = {ModelGroup{.firstIndex = 0, .triangles = uint32_t(m.indices.size() / 3), .value = 0, .materialSlot = 0}};
    m.materials = std::vector<uint32_t>{material};
    m.textures = std::vector<uint32_t>{};
    return m;
}

ModelFile propModel(uint32_t model, uint32_t look, const std::vector<PropBox>& boxes, std::array<uint8_t, 3> colour,
                    GroundKind kind) {
    ModelFile f;
    f.textures = {ModelTexture{look + 1, groundTexture(kind, colour, look)}};
    f.shaderLibs = lit::libraries();
    f.materials = {groundMaterial(look, look + 1)};
    f.models = {ModelResource{model, boxModel(boxes, look)}};
    return f;
}

std::vector<DrmSection> propSections(uint32_t base, const std::vector<PropBox>& boxes, std::array<uint8_t, 3> colour,
                                     GroundKind kind) {
    return composeModelFile(propModel(base, base + 1, boxes, colour, kind)).sections;
}

void nameRenderResource(PhysicsModelRecord& model, uint32_t base) {
    model.headerSize = std::max<uint32_t>(model.headerSize, 104);
    model.renderResource = base;
}

std::vector<DrmSection> boundsLooks(std::vector<PhysicsModelRecord>& models, uint32_t base, std::array<uint8_t, 3> colour) {
    std::vector<DrmSection> out;
    for (size_t k = 0; k < models.size(); ++k) {
        const uint32_t look = base + 10 * uint32_t(k);
        std::vector<PropBox> boxes;
        for (const PhysicsSegmentRecord& s : models[k].segments) boxes.push_back({s.boundsMin, s.boundsMax});
        nameRenderResource(models[k], look);
        for (DrmSection& s : propSections(look, boxes, colour)) out.push_back(std::move(s));
    }
    return out;
}

} // namespace qz::testkit
