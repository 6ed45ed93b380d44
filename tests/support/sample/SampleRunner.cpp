// The sample install's runner: a textured, skinned, animated model file.
#include "support/sample/SampleInstall.h"

#include "support/archive/ObjectData.h"
#include "support/scene/Sm3.h"
#include "support/scene/VertexFormat.h"

#include <bit>

namespace qz::testkit {
namespace {

namespace role = vertex_role;

constexpr uint32_t kChainDtpId = 3100;
constexpr uint32_t kBaseId = 3002;
constexpr uint32_t kSkinMaterialId = 3200;
constexpr uint32_t kVisorMaterialId = 3201;
constexpr uint32_t kVertexLibraryId = 3300;
constexpr uint32_t kPixelLibraryId = 3301;
constexpr uint32_t kDxtTextureId = 3400;
constexpr uint32_t kRgbaTextureId = 3401;
constexpr int16_t kIdleClipId = 3500;
constexpr int16_t kRunClipId = 3501;

/// Position, packed normal, texture coordinate, blend indices and weights.
const StoredLayout kSkinned{.stride = 32,
                            .elements = {{role::kPosition, 0, 2},
                                         {role::kNormal, 12, 4},
                                         {role::kTexCoord0, 16, 1},
                                         {role::kBlendIndices, 24, 8},
                                         {role::kBlendWeights, 28, 8}}};
const StoredLayout kRigid{.stride = 20, .elements = {{role::kPosition, 0, 2}, {role::kTexCoord0, 12, 1}}};

/// A vertex bound to up to two palette entries.
struct SkinnedVertex {
    float x, y, z, u, v;
    uint8_t bones[2];
    uint8_t weights[2];
};

std::vector<uint8_t> skinnedVertices(const std::vector<SkinnedVertex>& vertices) {
    StoredVertices out(kSkinned, unsigned(vertices.size()));
    for (unsigned i = 0; i < vertices.size(); ++i) {
        const SkinnedVertex& s = vertices[i];
        out.put(i, role::kPosition, f32s({s.x, s.y, s.z}));
        out.put(i, role::kNormal, u8s({128, 0, 128, 0})); // bytes B, G, R, A: facing -y, the model's front
        out.put(i, role::kTexCoord0, f32s({s.u, s.v}));
        out.put(i, role::kBlendIndices, u8s({s.bones[0], s.bones[1], 0, 0}));
        out.put(i, role::kBlendWeights, u8s({s.weights[0], s.weights[1], 0, 0}));
    }
    return out.bytes;
}

std::vector<uint8_t> visorVertices() {
    StoredVertices out(kRigid, 4);
    const float corners[4][2] = {{-0.1f, 1.8f}, {0.1f, 1.8f}, {0.1f, 1.9f}, {-0.1f, 1.9f}};
    for (unsigned i = 0; i < 4; ++i) {
        out.put(i, role::kPosition, f32s({corners[i][0], -0.12f, corners[i][1]}));
        out.put(i, role::kTexCoord0, f32s({float(i == 1 || i == 2), float(i >= 2)}));
    }
    return out.bytes;
}

/// Batch 0: the torso (two primitive groups) over palette {0, 1, 2}; batch 1:
/// an arm over palette {1, 3}; batch 2: a rigid visor with its own material.
/// The model stands as the game's characters do: z up, its front towards -y
/// (the torso and the arm a card in the x-z plane facing -y, the visor in
/// front of the head).
RenderModel runnerModel() {
    RenderModel m;
    m.flags = render_resource::kPaletteFlag;
    m.indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 1, 2, 0, 2, 3}; // every face wound to face the front
    m.centre = {0.0f, 0.0f, 0.9f};
    m.batches = {
        ModelBatch{.lodNear = 0, .lodFar = 100, .groupCount = 2, .palette = {0, 1, 2}, .layout = kSkinned,
                   .vertices = skinnedVertices({{-0.3f, 0.0f, 0.0f, 0, 1, {0, 1}, {255, 0}},
                                                {0.3f, 0.0f, 0.0f, 1, 1, {0, 1}, {255, 0}},
                                                {0.3f, 0.0f, 1.6f, 1, 0, {1, 2}, {128, 127}},
                                                {-0.3f, 0.0f, 1.6f, 0, 0, {1, 2}, {128, 127}}}),
                   .vertexCount = 4},
        ModelBatch{.lodNear = 0, .lodFar = 100, .groupCount = 1, .palette = {1, 3}, .layout = kSkinned,
                   .vertices = skinnedVertices({{0.3f, 0.0f, 1.4f, 0, 0, {0, 1}, {255, 0}},
                                                {0.8f, 0.0f, 1.4f, 1, 0, {1, 0}, {255, 0}},
                                                {0.8f, 0.0f, 1.2f, 1, 1, {1, 0}, {200, 55}}}),
                   .vertexCount = 3},
        ModelBatch{.lodNear = 0, .lodFar = 40, .groupCount = 1, .layout = kRigid, .vertices = visorVertices(),
                   .vertexCount = 4}};
    m.groups = {ModelGroup{.firstIndex = 0, .triangles = 1, .value = 0, .materialSlot = 0},
                ModelGroup{.firstIndex = 3, .triangles = 1, .value = 1, .materialSlot = 0},
                ModelGroup{.firstIndex = 6, .triangles = 1, .value = 0, .materialSlot = 0},
                ModelGroup{.firstIndex = 9, .triangles = 2, .value = 0, .materialSlot = 1,
                           .textureSlots = {0, -1, -1, -1}}};
    m.materials = std::vector<uint32_t>{kSkinMaterialId, kVisorMaterialId};
    m.textures = std::vector<uint32_t>{kRgbaTextureId};
    return m;
}

/// Root, spine, head and arm segments, each above its parent (the arm's out
/// to the side).
ModelDtp runnerChain() {
    ModelDtp dtp;
    dtp.sectionId = kChainDtpId;
    dtp.resourceId = sample::kRunnerModelId;
    dtp.segments = {{{0.0f, 0.0f, 0.0f}, -1}, {{0.0f, 0.0f, 0.9f}, 0}, {{0.0f, 0.0f, 0.7f}, 1},
                    {{0.3f, 0.0f, 0.5f}, 1}};
    return dtp;
}

std::vector<uint32_t> floatWords(std::initializer_list<float> values) {
    std::vector<uint32_t> words;
    for (float v : values) words.push_back(std::bit_cast<uint32_t>(v));
    return words;
}

std::vector<ModelMaterial> runnerMaterials() {
    MaterialSection skin;
    skin.id = kSkinMaterialId;
    skin.pixelLibrary = kPixelLibraryId;
    skin.vertexLibrary = kVertexLibraryId;
    skin.group1First = skin.group2First = 2;
    skin.stages = {MaterialStage{.texture = kDxtTextureId, .param = 1, .kind = 1, .sampler = 0},
                   MaterialStage{.texture = kRgbaTextureId, .param = 0, .kind = 2, .sampler = 1}};
    skin.pixelConstants = floatWords({1.0f, 0.9f, 0.8f, 1.0f});
    skin.vertexConstants = floatWords({1, 0, 0, 0, 0, 1, 0, 0});

    MaterialSection visor = skin;
    visor.id = kVisorMaterialId;
    visor.alphaMode = 1;
    visor.alphaRef = 128;
    visor.pixelConstants = floatWords({1.0f, 1.0f, 1.0f, 1.0f});
    visor.vertexConstants.clear();
    visor.group1First = visor.group2First = 1;
    visor.stages = {MaterialStage{.texture = kRgbaTextureId, .param = 1, .kind = 1, .sampler = 0}};
    return {ModelMaterial{.section = skin}, ModelMaterial{.section = visor}};
}

/// vs_3_0: the position through c0-c3 (the columns of the view-projection
/// times the model matrix, as the renderers fill them: x c0 + y c1 + z c2 +
/// w c3), the texture coordinate passed on.
std::vector<uint8_t> vertexProgram() {
    sm3::Stream s(false);
    s.dcl(sm3::kUsagePosition, 0, {.type = sm3::kInput, .number = 0});
    s.dcl(sm3::kUsageTexcoord, 0, {.type = sm3::kInput, .number = 1});
    s.dcl(sm3::kUsagePosition, 0, {.type = sm3::kOutput, .number = 0});
    s.dcl(sm3::kUsageTexcoord, 0, {.type = sm3::kOutput, .number = 1});
    const auto component = [](unsigned c) {
        return sm3::Src{.type = sm3::kInput, .number = 0, .swizzle = sm3::swizzle(c, c, c, c)};
    };
    s.op({.opcode = sm3::kMul, .dst = sm3::Dst{.type = sm3::kTemp, .number = 0},
          .sources = {component(0), {.type = sm3::kConst, .number = 0}}});
    for (unsigned c = 1; c < 4; ++c)
        s.op({.opcode = sm3::kMad,
              .dst = c == 3 ? sm3::Dst{.type = sm3::kOutput, .number = 0} : sm3::Dst{.type = sm3::kTemp, .number = 0},
              .sources = {component(c), {.type = sm3::kConst, .number = uint16_t(c)}, {.type = sm3::kTemp, .number = 0}}});
    s.op({.opcode = sm3::kMov, .dst = sm3::Dst{.type = sm3::kOutput, .number = 1},
          .sources = {{.type = sm3::kInput, .number = 1}}});
    return s.end().bytes();
}

/// ps_3_0: the sampled texture times the material's first pixel constant
/// (c100, where the renderers put the material's constants).
std::vector<uint8_t> pixelProgram() {
    sm3::Stream s(true);
    s.dcl(sm3::kUsageTexcoord, 0, {.type = sm3::kInput, .number = 0});
    s.dclSampler(0, sm3::kTexture2d);
    s.op({.opcode = sm3::kTexld, .dst = sm3::Dst{.type = sm3::kTemp, .number = 0},
          .sources = {{.type = sm3::kInput, .number = 0}, {.type = sm3::kSampler, .number = 0}}});
    s.op({.opcode = sm3::kMul, .dst = sm3::Dst{.type = sm3::kColorOut, .number = 0},
          .sources = {{.type = sm3::kTemp, .number = 0}, {.type = sm3::kConst, .number = 100}}});
    return s.end().bytes();
}

ShaderLibRecord program(uint32_t id, uint64_t key, std::vector<uint8_t> code) {
    ShaderLibRecord r;
    r.id = id;
    r.key = key;
    r.code = std::move(code);
    return r;
}

std::vector<ModelShaderLib> runnerShaders() {
    ModelShaderLib vertex{.id = kVertexLibraryId, .kind = 0, .slots = std::vector<std::optional<ShaderLibRecord>>(33)};
    vertex.slots[32] = program(1, 0x52554E4E45525653ull, vertexProgram()); // "SVRENNUR"
    ModelShaderLib pixel{.id = kPixelLibraryId, .kind = 1, .slots = std::vector<std::optional<ShaderLibRecord>>(7)};
    pixel.slots[6] = program(2, 0x52554E4E45525053ull, pixelProgram()); // "SPRENNUR"
    return {vertex, pixel};
}

/// A texture of `format` and size whose pixels are the test kit's pattern.
Pcd9Texture patterned(uint32_t format, uint16_t width, uint16_t height, unsigned levels, uint8_t seed) {
    Pcd9Texture t;
    t.format = format;
    t.width = width;
    t.height = height;
    t.levelCount = levels;
    t.pixels = pcd9PatternPixels(t, seed);
    return t;
}

std::vector<ModelTexture> runnerTextures() {
    return {ModelTexture{kDxtTextureId, patterned(pcd9::kDxt1, 16, 16, 3, 1)},
            ModelTexture{kRgbaTextureId, patterned(pcd9::kA8R8G8B8, 8, 8, 1, 2)}};
}

/// "idle" (30 frames of 1/30 s): the root bobs (along z), the spine sways
/// (about x), the head is turned (about z); "run" (8 frames of 1/60 s): the
/// arm swings in the model's x-z plane (about y), the root moves on towards
/// the model's front (-y).
std::vector<ModelAnimation> runnerClips() {
    AnimSection idle;
    idle.frameCount = 30;
    idle.frameTicks = 100;
    idle.bones.resize(4);
    idle.bones[0].channels[8] = AnimChannel::pieceWise(0.0f, {15, 14}, {0.05f, -0.05f});
    idle.bones[1].channels[0] = AnimChannel::pieceWise(0.0f, {10, 19}, {0.2f, -0.2f});
    idle.bones[2].channels[2] = AnimChannel::constant(0.25f);
    AnimSection run;
    run.frameCount = 8;
    run.frameTicks = 50;
    run.bones.resize(4);
    run.bones[3].channels[1] = AnimChannel::raw({0.0f, -0.3f, -0.6f, -0.9f, -0.6f, -0.3f, 0.0f, 0.3f});
    run.bones[0].channels[7] = AnimChannel::raw({0.0f, -0.1f, -0.2f, -0.3f, -0.4f, -0.5f, -0.6f, -0.7f});
    return {ModelAnimation{uint32_t(kIdleClipId), idle}, ModelAnimation{uint32_t(kRunClipId), run}};
}

} // namespace

ModelFile sampleRunnerModel() {
    ModelFile file;
    file.textures = runnerTextures();
    file.shaderLibs = runnerShaders();
    file.materials = runnerMaterials();
    file.chains = {runnerChain()};
    file.models = {ModelResource{sample::kRunnerModelId, runnerModel()}};
    file.animations = runnerClips();

    ObjectData object;
    object.objectId = sample::kRunnerId;
    object.baseId = kBaseId;
    object.animations = {{kIdleClipId, "idle"}, {kRunClipId, "run"}};
    object.models = {ObjectModel{.dtpId = kChainDtpId, .renderResourceId = sample::kRunnerModelId, .withDtp = false}};
    file.others = objectDrm(object).sections;
    return file;
}

} // namespace qz::testkit
