// The sample player's body: the skeleton, its hair and the bone tracks of
// the standing and stepping clips.
#include "support/sample/SampleBody.h"

#include "support/anim/Chain.h"
#include "support/anim/Hair.h"
#include "support/scene/LitPrograms.h"
#include "support/scene/ModelFile.h"
#include "support/scene/PropModel.h"
#include "support/scene/RenderResource.h"
#include "support/scene/VertexFormat.h"

#include <glm/common.hpp>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace qz::testkit {

namespace {

constexpr size_t kBones = 110;

/// Position, packed normal, texture coordinate, blend indices and weights.
const StoredLayout kSkinnedBody{.stride = 32,
                                .elements = {{vertex_role::kPosition, 0, 2},
                                             {vertex_role::kNormal, 12, 4},
                                             {vertex_role::kTexCoord0, 16, 1},
                                             {vertex_role::kBlendIndices, 24, 8},
                                             {vertex_role::kBlendWeights, 28, 8}}};
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

/// The fifteen finger bones from `first`: five fingers of three joints on `hand`.
void fingers(std::vector<ChainSegment>& b, size_t first, int32_t hand, float side) {
    for (size_t k = 0; k < 15; ++k) {
        const int32_t parent = k % 3 == 0 ? hand : int32_t(first + k - 1);
        b[first + k] = {{k % 3 == 0 ? side * 4.0f : 0.0f, k % 3 == 0 ? float(k / 3) * 3.0f - 6.0f : 0.0f, -6.0f}, parent};
    }
}

} // namespace

std::vector<ChainSegment> sampleBodyBones() {
    std::vector<ChainSegment> b(kBones);
    b[0] = {{0, 0, 100}, -1};
    b[1] = {{0, 0, 100}, 0};   // pelvis (0, 0, 200)
    b[2] = {{0, 0, -10}, 1};
    b[3] = {{0, 0, 0}, 2};
    b[4] = {{25, 0, 0}, 3};    // left hip (25, 0, 190)
    b[5] = {{0, -4, -80}, 4};  // knee, bent forward
    b[6] = {{0, 4, -80}, 5};   // left foot (25, 0, 30)
    b[7] = {{0, -20, -20}, 6};
    b[8] = {{0, -10, 0}, 7};
    b[9] = {{-25, 0, 0}, 3};   // right hip
    b[10] = {{0, -4, -80}, 9};
    b[11] = {{0, 4, -80}, 10}; // right foot (-25, 0, 30)
    b[12] = {{0, -20, -20}, 11};
    b[13] = {{0, -10, 0}, 12};
    b[14] = {{0, 0, 20}, 1};   // upper body (0, 0, 220)
    b[15] = {{0, 0, 60}, 14};  // chest
    b[16] = {{0, 0, 60}, 15};  // neck (0, 0, 340)
    b[17] = {{0, 0, 30}, 16};  // head (0, 0, 370)
    for (size_t k = 18; k <= 51; ++k) b[k] = {{float(int(k % 5) - 2) * 3.0f, -10.0f, float(k % 7) * 3.0f}, 17};
    b[52] = {{-20, 0, 40}, 15};  // right shoulder (-20, 0, 320)
    b[53] = {{-30, 0, 0}, 52};   // upper arm (-50, 0, 320)
    b[54] = {{-10, -5, -45}, 53}; // elbow
    b[55] = {{0, 5, -40}, 54};   // right hand (-60, 0, 235)
    fingers(b, 56, 55, -1.0f);
    b[71] = {{0, -10, -10}, 55};
    for (size_t k = 72; k <= 76; ++k) b[k] = {{-5, 0, -10}, int32_t(k == 72 ? 53 : 54)};
    b[77] = {{20, 0, 40}, 15};   // left shoulder
    b[78] = {{30, 0, 0}, 77};
    b[79] = {{10, -5, -45}, 78};
    b[80] = {{0, 5, -40}, 79};   // left hand (60, 0, 235)
    fingers(b, 81, 80, 1.0f);
    b[96] = {{0, -10, -10}, 80};
    for (size_t k = 97; k <= 101; ++k) b[k] = {{5, 0, -10}, int32_t(k == 97 ? 78 : 79)};
    b[102] = {{-10, 10, 20}, 17}; // hair, left chain
    b[103] = {{0, 0, -25}, 102};
    b[104] = {{0, 0, -25}, 103};
    b[105] = {{10, 10, 20}, 17};  // hair, right chain
    b[106] = {{0, 0, -25}, 105};
    b[107] = {{0, 0, -25}, 106};
    b[108] = {{0, 0, 30}, 17};    // camera bone (0, 0, 400)
    b[109] = {{0, 0, 0}, 0};
    return b;
}

namespace {

/// The skinned vertices of a box around the bone from `from` to `to`
/// (model-space rest positions), every vertex on palette entry 0.
std::vector<uint8_t> limbBox(glm::vec3 from, glm::vec3 to, float half) {
    StoredVertices out(kSkinnedBody, 8);
    const glm::vec3 low = glm::min(from, to) - glm::vec3(half), high = glm::max(from, to) + glm::vec3(half);
    for (unsigned k = 0; k < 8; ++k) {
        out.put(k, vertex_role::kPosition, f32s({k & 1 ? high.x : low.x, k & 2 ? high.y : low.y, k & 4 ? high.z : low.z}));
        // Packed colour, bytes B, G, R, A = z, y, x: each corner's normal
        // points out of the box along its diagonal, (±1, ±1, ±1) / √3, a
        // component 2 × byte / 255 − 1 (201 for +0.577, 54 for −0.577), so
        // that every face is lit as facing out of the box.
        const auto axis = [k](unsigned bit) { return uint8_t(k & bit ? 201 : 54); };
        out.put(k, vertex_role::kNormal, u8s({axis(4), axis(2), axis(1), 0}));
        out.put(k, vertex_role::kTexCoord0, f32s({float(k & 1), float((k >> 1) & 1)}));
        out.put(k, vertex_role::kBlendIndices, u8s({0, 0, 0, 0}));
        out.put(k, vertex_role::kBlendWeights, u8s({255, 0, 0, 0}));
    }
    return out.bytes;
}

std::vector<glm::vec3> restOf(const std::vector<ChainSegment>& b) {
    std::vector<glm::vec3> at(b.size());
    for (size_t i = 0; i < b.size(); ++i) at[i] = (b[i].parent >= 0 ? at[size_t(b[i].parent)] : glm::vec3(0.0f)) + b[i].offset;
    return at;
}

} // namespace

DrmSection sampleBodySkeleton(uint32_t sectionId, uint32_t resourceId) {
    ModelDtp dtp;
    dtp.sectionId = sectionId;
    dtp.resourceId = resourceId;
    dtp.segments = sampleBodyBones();
    return modelDtpSection(dtp);
}

DrmSection sampleBodyMesh(uint32_t resourceId, uint32_t material) {
    const std::vector<glm::vec3> rest = restOf(sampleBodyBones());
    // (bone, the bone its box reaches to): legs, trunk, head and arms.
    // Each with the half thickness of its box.
    struct Limb {
        uint32_t bone, to;
        float half;
    };
    constexpr std::array<Limb, 15> kLimbs{{{4, 5, 10}, {5, 6, 9}, {6, 7, 8}, {9, 10, 10}, {10, 11, 9}, {11, 12, 8},
                                          {1, 14, 18}, {14, 15, 20}, {15, 16, 16}, {17, 108, 12}, {53, 54, 7},
                                          {54, 55, 6}, {78, 79, 7}, {79, 80, 6}, {16, 17, 6}}};
    constexpr std::array<uint16_t, 36> kBox{0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                            2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    RenderModel m;
    m.flags = render_resource::kPaletteFlag;
    m.centre = {0.0f, 0.0f, 200.0f};
    for (size_t k = 0; k < kLimbs.size(); ++k) {
        const auto [bone, to, half] = kLimbs[k];
        m.indices.insert(m.indices.end(), kBox.begin(), kBox.end());
        m.batches.push_back(ModelBatch{.lodNear = 0, .lodFar = 100000, .groupCount = 1, .palette = {bone},
                                       .layout = kSkinnedBody, .vertices = limbBox(rest[bone], rest[to], half),
                                       .vertexCount = 8});
        m.groups.push_back(ModelGroup{.firstIndex = uint32_t(36 * k), .triangles = 12, .materialSlot = 0});
    }
    m.materials = std::vector<uint32_t>{material};
    m.textures = std::vector<uint32_t>{};
    return writeRenderModel(resourceId, m).section;
}

std::vector<DrmSection> sampleBodyLook(uint32_t material) {
    ModelFile f;
    f.shaderLibs = lit::libraries();
    f.textures = {ModelTexture{material + 1, groundTexture(GroundKind::Wall, {70, 115, 175}, material)}};
    f.materials = {groundMaterial(material, material + 1)};
    return composeModelFile(f).sections;
}

DrmSection sampleBodyHair(uint32_t resourceId) {
    HairSection hair;
    hair.id = resourceId;
    for (uint16_t first : {uint16_t(102), uint16_t(105)}) {
        HairChainRecord chain;
        chain.segments = {{first, true, 0}, {uint16_t(first + 1), false, 1}, {uint16_t(first + 2), false, 2}};
        chain.links = {{25.0f, 1, 0}, {25.0f, 2, 1}};
        hair.chains.push_back(chain);
    }
    return hairSection(hair);
}

AnimSection withSteppingLegs(AnimSection clip, float lift) {
    const size_t frames = clip.frameCount;
    if (clip.bones.size() < 10) clip.bones.resize(10);
    std::vector<float> left, right;
    for (size_t i = 0; i < frames; ++i) {
        const float s = std::sin(kTwoPi * float(i + 1) / float(frames));
        left.push_back(lift * std::max(0.0f, s));
        right.push_back(lift * std::max(0.0f, -s));
    }
    clip.bones[4].channels[8] = AnimChannel::raw(std::move(left));
    clip.bones[9].channels[8] = AnimChannel::raw(std::move(right));
    return clip;
}

AnimSection sampleIdleClip() {
    AnimSection a;
    a.frameCount = 30;
    a.bones.resize(15);
    std::vector<float> breath;
    for (int i = 0; i < 30; ++i) breath.push_back(0.02f * std::sin(kTwoPi * float(i + 1) / 30.0f));
    a.bones[14].channels[0] = AnimChannel::raw(std::move(breath));
    return a;
}

} // namespace qz::testkit
