#pragma once
// Pure decisions behind the translated-shader pipelines: which SPIR-V form
// and pipeline slot a (variant, blend) pair uses, which pairs a scene's draws
// will ask for, which retired programs a new scene can keep, how material
// sets are shared, and which image each texture stage of a material set
// samples. No Vulkan calls: the renderer applies the results.

#include "scene/model/Material.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::render::vk {

/// Pipeline variants of a translated program.
inline constexpr unsigned kOrigVariantPlain = 0;    ///< plain pixel form
inline constexpr unsigned kOrigVariantSun = 1;      ///< with sun shadows
inline constexpr unsigned kOrigVariantRt = 2;       ///< with ray queries
inline constexpr unsigned kOrigVariantPrepass = 3;  ///< depth prepass (blend 0 only)
inline constexpr unsigned kOrigVariants = 4;
inline constexpr unsigned kOrigBlends = 4;

/// Bytes of one material block and the stage count of a material set.
inline constexpr uint64_t kMaterialBlockBytes = 1296;
inline constexpr uint32_t kMaterialStages = 16;
/// Flag bit added to the material flags of a water-surface mesh.
inline constexpr int kWaterSurfaceFlag = 4;

/// Sampler kinds of a translated pixel program's stage.
inline constexpr uint8_t kSamplerCube = 3;
inline constexpr uint8_t kSamplerCookie = 5;
inline constexpr uint8_t kSamplerShadow = 6;

/// The stage that takes the environment's texture when nothing else binds it,
/// and the stage that defaults to the light ramp.
inline constexpr uint32_t kEnvironmentStage = 11;
inline constexpr uint32_t kLightRampStage = 15;

/// Index of a pipeline in TranslatedProgram::pipelines.
struct PipelineSlot {
    unsigned variant = 0;
    unsigned blend = 0;
};

/// The slot of (variant, blend): [3][0] for the prepass, else [variant][blend].
/// Both must be below 4.
PipelineSlot pipelineSlot(unsigned variant, unsigned blend);
/// The pixel form (0 to 2) a variant draws with: 0 for the prepass, else the
/// variant.
unsigned pixelForm(unsigned variant);
/// The pipeline kind of createGraphicsPipeline: the prepass kind for
/// variant 3, else the blend mode (kinds 0 to 3).
int pipelineKind(unsigned variant, unsigned blend);

/// The stride of material blocks in the material buffer: the block size
/// rounded up to a multiple of max(alignment, 16).
uint64_t materialStride(uint64_t minUniformAlignment);

/// The warm-up flag set: rtActive + 2 sunShadows + 4 rtReflections.
int32_t warmFlags(bool rtActive, bool sunShadows, bool rtReflections);

/// One submesh as the warm-up sees it.
struct WarmDraw {
    int32_t program = -1;      ///< -1: generic shaders
    unsigned blend = 0;        ///< the submesh's blend mode, 0 to 3
    uint32_t samplerMask = 0;  ///< its binding's screen-stage mask
    bool waterSurface = false; ///< the mesh is a water surface
};

/// The options the warm-up decides with.
struct WarmOptions {
    bool rtActive = false;
    bool sunShadows = false;
    bool rtReflections = false;
    bool rtPipelines = false;  ///< the frame draws a depth prepass
};

/// Per program (programCount lists), the (variant, blend) pairs the draws
/// will ask for, in draw order, repeats allowed. Draws whose program is out
/// of range are ignored; blend modes above 3 are clamped to 3.
std::vector<std::vector<PipelineSlot>> wantedPipelines(std::span<const WarmDraw> draws, size_t programCount,
                                                       WarmOptions const& options);

/// What reuse looks at of a program: its key, its GLSL texts and (for a
/// retired entry) whether it compiled.
struct ProgramIdentity {
    std::array<uint64_t, 2> key{};
    std::string_view pixelGlsl;
    std::string_view vertexGlsl;
    bool compiled = true;
};

/// For each new program, the index of the retired entry it takes over, or
/// -1. A retired entry is a candidate when compiled; for equal keys only the
/// first candidate counts, and each is taken at most once (by the first new
/// program with its key and the same pixel and vertex GLSL).
std::vector<int64_t> reusePlan(std::span<const ProgramIdentity> retired, std::span<const ProgramIdentity> fresh);

/// The key material sets are shared by: two submeshes with equal keys get
/// the same set (and so the same material block and images).
struct MaterialSetKey {
    int32_t program = -1;
    uint32_t material = 0;
    std::array<uint32_t, 4> slots{};  ///< the submesh's texture-slot ids
    uint8_t parameter = 0;            ///< the submesh's alpha-test byte
    uint8_t waterSurface = 0;         ///< the mesh is a water surface
    /// 1 for blend mode 0: the block's flag value depends on it, so two
    /// submeshes that differ only here cannot share a block.
    uint8_t opaque = 0;
    auto operator<=>(MaterialSetKey const&) const = default;
};

/// True for a texture-stage record that samples the planar reflection
/// (renderer-supplied kind 5 on a stage 0 to 15).
bool isReflectionStage(scene::TextureStage const& stage);
/// Bit s for every reflection stage s of the material.
uint32_t waterStageMask(scene::Material const& material);
/// The material has at least one reflection stage.
bool hasReflectionStage(scene::Material const& material);

/// Where a stage's image comes from.
enum class StageImage {
    White,        ///< the white default image
    DefaultCube,  ///< the default cube
    LightRamp,    ///< the light-ramp image (post sampler)
    Texture,      ///< scene texture `texture`
    Cookie,       ///< the cookie array (post sampler)
    Shadow,       ///< the translated shaders' shadow map (shadow sampler)
};
/// The sampler a stage binds with.
enum class StageSampler { Scene, Post, Shadow };

struct StageChoice {
    StageImage image = StageImage::White;
    StageSampler sampler = StageSampler::Scene;
    uint32_t texture = 0;  ///< the scene texture id when image is Texture
};

/// A scene texture as the stage choice sees it.
struct TextureLookup {
    bool exists = false;
    bool cube = false;
};

/// The image and sampler of stage `stage` (0 to 15) of a material set:
/// defaults by sampler kind, the environment texture on stage 11, the
/// material's first record for the stage (a slot record takes the
/// submesh's slot id when non-zero), and the cookie and shadow kinds last.
/// `lookup(id)` tells whether the scene holds texture `id` and whether it is
/// a cube.
template <class Lookup>
StageChoice chooseStage(uint32_t stage, uint8_t samplerKind, scene::Material const& material,
                        std::span<const uint32_t, 4> slots, uint32_t environmentTexture, Lookup const& lookup);

/// The texture id a stage record names for a submesh with texture slots
/// `slots`: slot n (1 to 4) for a slot record whose slot id is non-zero,
/// else the record's own id.
uint32_t stageTextureId(scene::TextureStage const& record, std::span<const uint32_t, 4> slots);

template <class Lookup>
StageChoice chooseStage(uint32_t stage, uint8_t samplerKind, scene::Material const& material,
                        std::span<const uint32_t, 4> slots, uint32_t environmentTexture, Lookup const& lookup) {
    bool const cubeKind = samplerKind == kSamplerCube;
    StageChoice c;
    if (cubeKind) c.image = StageImage::DefaultCube;
    else if (stage == kLightRampStage) c = {StageImage::LightRamp, StageSampler::Post, 0};

    if (stage == kEnvironmentStage && !cubeKind && environmentTexture != 0) {
        TextureLookup const t = lookup(environmentTexture);
        if (t.exists && !t.cube) { c.image = StageImage::Texture; c.texture = environmentTexture; }
    }
    for (scene::TextureStage const& record : material.stages) {
        if (record.sampler != stage) continue;
        uint32_t const id = stageTextureId(record, slots);
        if (id != 0) {
            TextureLookup const t = lookup(id);
            if (t.exists && t.cube == cubeKind) { c.image = StageImage::Texture; c.texture = id; }
        }
        break;
    }
    if (samplerKind == kSamplerCookie) c = {StageImage::Cookie, StageSampler::Post, 0};
    else if (samplerKind == kSamplerShadow) c = {StageImage::Shadow, StageSampler::Shadow, 0};
    return c;
}

}  // namespace qz::render::vk
