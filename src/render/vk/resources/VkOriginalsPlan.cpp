#include "render/vk/resources/VkOriginalsPlan.h"

#include "render/vk/resources/Pipelines.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

namespace qz::render::vk {
namespace {

constexpr uint8_t kGroupSupplied = 1;
constexpr uint8_t kGroupSlot = 2;
constexpr uint8_t kSuppliedReflection = 5;

}  // namespace

PipelineSlot pipelineSlot(unsigned variant, unsigned blend) {
    if (variant >= kOrigVariants || blend >= kOrigBlends)
        throw std::out_of_range("translated pipeline variant " + std::to_string(variant) + " blend " +
                                std::to_string(blend) + " out of range");
    if (variant == kOrigVariantPrepass) return {kOrigVariantPrepass, 0};
    return {variant, blend};
}

unsigned pixelForm(unsigned variant) { return variant == kOrigVariantPrepass ? 0 : variant; }

int pipelineKind(unsigned variant, unsigned blend) {
    return variant == kOrigVariantPrepass ? kKindPrepass : static_cast<int>(blend);
}

uint64_t materialStride(uint64_t minUniformAlignment) {
    uint64_t const a = std::max<uint64_t>(minUniformAlignment, 16);
    return (kMaterialBlockBytes + a - 1) / a * a;
}

int32_t warmFlags(bool rtActive, bool sunShadows, bool rtReflections) {
    return (rtActive ? 1 : 0) + (sunShadows ? 2 : 0) + (rtReflections ? 4 : 0);
}

std::vector<std::vector<PipelineSlot>> wantedPipelines(std::span<const WarmDraw> draws, size_t programCount,
                                                       WarmOptions const& o) {
    std::vector<std::vector<PipelineSlot>> wanted(programCount);
    unsigned const base = o.sunShadows ? kOrigVariantSun : kOrigVariantPlain;
    for (WarmDraw const& d : draws) {
        if (d.program < 0 || static_cast<size_t>(d.program) >= programCount) continue;
        auto& list = wanted[static_cast<size_t>(d.program)];
        unsigned const blend = std::min(d.blend, kOrigBlends - 1);
        if (blend != 0) {
            bool const rt = o.rtActive && d.waterSurface && o.rtReflections && d.samplerMask == 0;
            list.push_back({rt ? kOrigVariantRt : base, blend});
        } else {
            list.push_back({o.rtActive ? kOrigVariantRt : base, 0});
            if (o.rtPipelines && d.samplerMask == 0) list.push_back({kOrigVariantPrepass, 0});
        }
    }
    return wanted;
}

std::vector<int64_t> reusePlan(std::span<const ProgramIdentity> retired, std::span<const ProgramIdentity> fresh) {
    std::map<std::array<uint64_t, 2>, size_t> byKey;
    for (size_t i = 0; i < retired.size(); ++i)
        if (retired[i].compiled) byKey.try_emplace(retired[i].key, i);
    std::vector<int64_t> plan(fresh.size(), -1);
    for (size_t j = 0; j < fresh.size(); ++j) {
        auto it = byKey.find(fresh[j].key);
        if (it == byKey.end()) continue;
        ProgramIdentity const& r = retired[it->second];
        if (r.pixelGlsl != fresh[j].pixelGlsl || r.vertexGlsl != fresh[j].vertexGlsl) continue;
        plan[j] = static_cast<int64_t>(it->second);
        byKey.erase(it);
    }
    return plan;
}

bool isReflectionStage(scene::TextureStage const& s) {
    return s.sampler <= 15 && s.group == kGroupSupplied && s.kind == kSuppliedReflection;
}

uint32_t waterStageMask(scene::Material const& material) {
    uint32_t mask = 0;
    for (scene::TextureStage const& s : material.stages)
        if (isReflectionStage(s)) mask |= 1u << s.sampler;
    return mask;
}

bool hasReflectionStage(scene::Material const& material) { return waterStageMask(material) != 0; }

uint32_t stageTextureId(scene::TextureStage const& record, std::span<const uint32_t, 4> slots) {
    if (record.group == kGroupSlot && record.kind >= 1 && record.kind <= 4 && slots[record.kind - 1u] != 0)
        return slots[record.kind - 1u];
    return record.texture;
}

}  // namespace qz::render::vk
