// The pure decisions behind the translated-shader pipelines, checked
// without a device: slots, forms, wanted pipelines, reuse of retired
// programs, material strides and the image each texture stage samples.
#include "render/vk/resources/VkOriginalsPlan.h"

#include "render/vk/resources/Pipelines.h"
#include "scene/model/Material.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qz::render::vk {
namespace {

using scene::Material;
using scene::TextureStage;

TEST(VkOriginalsPlan, SlotsFormsAndKinds) {
    struct Case {
        unsigned variant, blend;
        PipelineSlot slot;
        unsigned form;
        int kind;
    } const cases[] = {
        {0, 0, {0, 0}, 0, kKindOpaque},   {0, 2, {0, 2}, 0, kKindAdditive}, {1, 1, {1, 1}, 1, kKindAlpha},
        {2, 3, {2, 3}, 2, kKindAverage},  {3, 0, {3, 0}, 0, kKindPrepass},  {3, 2, {3, 0}, 0, kKindPrepass},
    };
    for (Case const& c : cases) {
        PipelineSlot const s = pipelineSlot(c.variant, c.blend);
        EXPECT_EQ(s.variant, c.slot.variant) << c.variant << "/" << c.blend;
        EXPECT_EQ(s.blend, c.slot.blend) << c.variant << "/" << c.blend;
        EXPECT_EQ(pixelForm(c.variant), c.form) << c.variant;
        EXPECT_EQ(pipelineKind(c.variant, c.blend), c.kind) << c.variant << "/" << c.blend;
    }
    EXPECT_THROW(pipelineSlot(4, 0), std::out_of_range);
    EXPECT_THROW(pipelineSlot(0, 4), std::out_of_range);
}

TEST(VkOriginalsPlan, MaterialStrideRoundsToTheAlignmentAndAtLeast16) {
    std::map<uint64_t, uint64_t> const cases{{0, 1296}, {1, 1296}, {16, 1296}, {64, 1344}, {256, 1536}, {4096, 4096}};
    for (auto [alignment, stride] : cases) EXPECT_EQ(materialStride(alignment), stride) << alignment;
}

TEST(VkOriginalsPlan, WantedPipelinesFollowBlendRayQueriesAndPrepass) {
    using Slots = std::vector<PipelineSlot>;
    auto pairs = [](Slots const& s) {
        std::vector<std::pair<unsigned, unsigned>> out;
        for (PipelineSlot p : s) out.emplace_back(p.variant, p.blend);
        return out;
    };
    using Pairs = std::vector<std::pair<unsigned, unsigned>>;
    WarmDraw const opaque{0, 0, 0, false};
    WarmDraw const opaqueScreen{0, 0, 1u << 3, false};
    WarmDraw const alphaWater{1, 1, 0, true};
    WarmDraw const alphaWaterScreen{1, 1, 1u << 16, true};
    WarmDraw const additive{1, 2, 0, false};
    WarmDraw const huge{1, 9, 0, false};
    WarmDraw const generic{-1, 0, 0, false};
    WarmDraw const outOfRange{7, 0, 0, false};
    std::vector<WarmDraw> const draws{opaque, opaqueScreen, alphaWater, alphaWaterScreen, additive, huge, generic, outOfRange};

    struct Case {
        WarmOptions options;
        Pairs first, second;
    } const cases[] = {
        {{false, false, false, false}, {{0, 0}, {0, 0}}, {{0, 1}, {0, 1}, {0, 2}, {0, 3}}},
        {{false, true, false, false}, {{1, 0}, {1, 0}}, {{1, 1}, {1, 1}, {1, 2}, {1, 3}}},
        // Ray queries: opaque draws take variant 2; blended ones only on a
        // water surface with reflections and no screen stage.
        {{true, true, true, false}, {{2, 0}, {2, 0}}, {{2, 1}, {1, 1}, {1, 2}, {1, 3}}},
        {{true, false, false, false}, {{2, 0}, {2, 0}}, {{0, 1}, {0, 1}, {0, 2}, {0, 3}}},
        // The prepass joins opaque draws that do not sample the screen.
        {{true, false, false, true}, {{2, 0}, {3, 0}, {2, 0}}, {{0, 1}, {0, 1}, {0, 2}, {0, 3}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto const wanted = wantedPipelines(draws, 2, cases[i].options);
        ASSERT_EQ(wanted.size(), 2u);
        EXPECT_EQ(pairs(wanted[0]), cases[i].first) << "case " << i;
        EXPECT_EQ(pairs(wanted[1]), cases[i].second) << "case " << i;
    }
}

TEST(VkOriginalsPlan, ReuseTakesTheFirstEntryOfAKeyOnceAndOnlyForTheSameText) {
    std::array<uint64_t, 2> const a{1, 2}, b{3, 4}, c{5, 6};
    std::vector<ProgramIdentity> const retired{
        {a, "pa", "va", true},   // 0: the first entry of key a
        {a, "pa", "va", true},   // 1: same key again: never a candidate
        {b, "pb", "vb", true},   // 2
        {c, "pc", "vc", false},  // 3: did not compile: never reused
    };
    struct Case {
        std::vector<ProgramIdentity> fresh;
        std::vector<int64_t> plan;
    } const cases[] = {
        {{{a, "pa", "va"}, {a, "pa", "va"}, {b, "pb", "vb"}}, {0, -1, 2}},
        {{{b, "changed", "vb"}, {b, "pb", "vb"}}, {-1, 2}},  // a changed text keeps the entry for a later match
        {{{a, "pa", "other vertex"}, {a, "pa", "va"}}, {-1, 0}},
        {{{c, "pc", "vc"}}, {-1}},
        {{}, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(reusePlan(retired, cases[i].fresh), cases[i].plan) << "case " << i;
}

TextureStage stage(uint8_t sampler, uint8_t group, uint8_t kind, uint32_t texture = 0) {
    TextureStage s;
    s.sampler = sampler;
    s.group = group;
    s.kind = kind;
    s.texture = texture;
    return s;
}

TEST(VkOriginalsPlan, StageImagesFollowKindsRecordsSlotsAndTheEnvironment) {
    // Scene textures: 21, 22, 25 are 2D; 23 and 26 cubes.
    auto lookup = [](uint32_t id) {
        if (id == 21 || id == 22 || id == 25 || id == 24) return TextureLookup{true, false};
        if (id == 23 || id == 26) return TextureLookup{true, true};
        return TextureLookup{};
    };
    Material m;
    m.stages = {stage(0, 2, 2, 21),   // slot 2 is empty: its own id
                stage(0, 2, 1, 22),   // a later record of stage 0 is ignored
                stage(1, 2, 1, 22),   // slot 1 holds 25
                stage(3, 0, 0, 22),   // 2D texture on a cube stage: default cube
                stage(4, 0, 0, 26),   // cube on a cube stage
                stage(5, 0, 0, 23),   // cube on a 2D stage: white
                stage(12, 0, 0, 21),  // cookie stage: the cookies whatever is named
                stage(14, 0, 0, 22),  // shadow stage
                stage(15, 0, 0, 99)}; // not in the scene: the light ramp stays
    std::array<uint32_t, 4> const slots{25, 0, 0, 0};
    struct Case {
        uint32_t stage;
        uint8_t kind;
        StageImage image;
        StageSampler sampler;
        uint32_t texture;
    } const cases[] = {
        {0, 2, StageImage::Texture, StageSampler::Scene, 21},
        {1, 2, StageImage::Texture, StageSampler::Scene, 25},
        {2, 0, StageImage::White, StageSampler::Scene, 0},
        {3, kSamplerCube, StageImage::DefaultCube, StageSampler::Scene, 0},
        {4, kSamplerCube, StageImage::Texture, StageSampler::Scene, 26},
        {5, 2, StageImage::White, StageSampler::Scene, 0},
        {11, 2, StageImage::Texture, StageSampler::Scene, 24},   // the environment's texture
        {11, kSamplerCube, StageImage::DefaultCube, StageSampler::Scene, 0},
        {12, kSamplerCookie, StageImage::Cookie, StageSampler::Post, 0},
        {14, kSamplerShadow, StageImage::Shadow, StageSampler::Shadow, 0},
        {15, 2, StageImage::LightRamp, StageSampler::Post, 0},
        {15, kSamplerCube, StageImage::DefaultCube, StageSampler::Scene, 0},
    };
    for (Case const& c : cases) {
        StageChoice const got = chooseStage(c.stage, c.kind, m, std::span<const uint32_t, 4>(slots), 24, lookup);
        EXPECT_EQ(got.image, c.image) << "stage " << c.stage << " kind " << int(c.kind);
        EXPECT_EQ(got.sampler, c.sampler) << "stage " << c.stage;
        EXPECT_EQ(got.texture, c.texture) << "stage " << c.stage;
    }
    // A texture named on stage 15 keeps the light ramp's sampler.
    Material ramp;
    ramp.stages = {stage(15, 0, 0, 21)};
    StageChoice const got = chooseStage(15, 2, ramp, std::span<const uint32_t, 4>(slots), 0, lookup);
    EXPECT_EQ(got.image, StageImage::Texture);
    EXPECT_EQ(got.sampler, StageSampler::Post);
    // A material's own stage 11 texture wins over the environment's.
    Material eleven;
    eleven.stages = {stage(11, 0, 0, 25)};
    EXPECT_EQ(chooseStage(11, 2, eleven, std::span<const uint32_t, 4>(slots), 24, lookup).texture, 25u);
}

TEST(VkOriginalsPlan, WaterStagesAreReflectionRecordsUpToStage15) {
    Material m;
    m.stages = {stage(7, 1, 5), stage(2, 1, 9), stage(16, 1, 5), stage(3, 2, 5), stage(0, 1, 5)};
    EXPECT_EQ(waterStageMask(m), (1u << 7) | 1u);
    EXPECT_TRUE(hasReflectionStage(m));
    Material none;
    none.stages = {stage(16, 1, 5)};
    EXPECT_FALSE(hasReflectionStage(none));
}

}  // namespace
}  // namespace qz::render::vk
