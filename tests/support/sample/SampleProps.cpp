// Render models of the sample install's props, built from boxes, and the
// player's gear files.
#include "support/sample/SampleProps.h"

#include "support/sample/SampleGround.h"
#include "support/scene/GearLightFile.h"
#include "support/scene/VertexFormat.h"

#include <glm/common.hpp>

#include <algorithm>
#include <stdexcept>

namespace qz::testkit {
namespace {

namespace role = vertex_role;

const StoredLayout kLayout{.stride = 32,
                           .elements = {{role::kPosition, 0, 2}, {role::kNormal, 12, 2}, {role::kTexCoord0, 24, 1}}};
const StoredLayout kSkinnedLayout{.stride = 40,
                                  .elements = {{role::kPosition, 0, 2},
                                               {role::kNormal, 12, 2},
                                               {role::kTexCoord0, 24, 1},
                                               {role::kBlendIndices, 32, 8},
                                               {role::kBlendWeights, 36, 8}}};

/// ObjectBase flags of an object that is never drawn at its intros.
constexpr uint32_t kNeverDrawn = 0x00800000;

constexpr uint32_t kPlayerObjectId = 5;
constexpr uint32_t kCheckpointObjectId = 6;

/// The six faces of a box: normal axis and sign, then the two axes spanning it.
struct Side {
    int axis;
    float sign;
    int u, v;
};
constexpr Side kSides[6] = {{0, -1, 1, 2}, {0, 1, 1, 2}, {1, -1, 0, 2}, {1, 1, 0, 2}, {2, -1, 0, 1}, {2, 1, 0, 1}};

} // namespace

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

ModelFile propModel(uint32_t model, uint32_t look, const std::vector<PropBox>& boxes, std::array<uint8_t, 3> colour) {
    ModelFile f;
    f.textures = {ModelTexture{look + 1, groundTexture(GroundKind::Floor, colour, look)}};
    f.materials = {groundMaterial(look, look + 1)};
    f.models = {ModelResource{model, boxModel(boxes, look)}};
    return f;
}

std::vector<DrmSection> propSections(uint32_t base, const std::vector<PropBox>& boxes, std::array<uint8_t, 3> colour) {
    return composeModelFile(propModel(base, base + 1, boxes, colour)).sections;
}

void nameRenderResource(PhysicsModelRecord& model, uint32_t base) {
    model.headerSize = std::max<uint32_t>(model.headerSize, 104);
    model.renderResource = base;
}

DrmFile propObjectFile(ObjectData object, uint32_t base, const std::vector<PropBox>& boxes,
                       std::array<uint8_t, 3> colour) {
    object.models = {ObjectModel{.dtpId = base + 3, .renderResourceId = base}};
    DrmFile file = objectDrm(object);
    for (DrmSection& s : propSections(base, boxes, colour)) file.sections.push_back(std::move(s));
    return file;
}

namespace {

LightRecord flashlight(uint32_t kind, float radius, float intensity) {
    LightRecord r;
    r.kind = kind;
    r.radius = radius;
    r.intensity = intensity;
    r.params = {0.9f, 0.7f, 0.0f}; // the spot's inner and outer cone
    r.colour = {255, 245, 225};
    for (size_t i = 0; i < r.ramp.size(); ++i) r.ramp[i] = 1.0f - float(i) / 254.0f;
    r.rampScale = 1.0f;
    r.cookieParams = {1.0f, 0.0f, 0.0f, 0.0f};
    return r;
}

} // namespace

void addSampleGear(SampleInstall& install) {
    ObjectData player;
    player.objectId = kPlayerObjectId;
    player.baseId = 7100;
    player.flags = kNeverDrawn;
    install.bigfile.push_back({"pc-w\\player.drm", writeDrm(objectDrm(player))});

    // A post with a pennant, where the game restarts the player.
    ObjectData checkpoint;
    checkpoint.objectId = kCheckpointObjectId;
    checkpoint.baseId = 7110;
    const std::vector<PropBox> post = {{{-8, -8, 0}, {8, 8, 180}}, {{8, -2, 130}, {70, 2, 175}}};
    install.bigfile.push_back({"pc-w\\checkpoint.drm", writeDrm(propObjectFile(checkpoint, 7120, post, {60, 120, 230}))});

    constexpr uint32_t kSpotId = 7130, kOmniId = 7131;
    install.bigfile.push_back(
        {"pc-w\\g_personal_light.drm",
         writeDrm(gearLightFile({kSpotId, kOmniId}, {{kSpotId, flashlight(1, 1500.0f, 2.0f)},
                                                     {kOmniId, flashlight(0, 250.0f, 0.5f)}}))});
}

} // namespace qz::testkit
