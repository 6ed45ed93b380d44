#include "scene/Materials.h"

#include "scene/SceneReads.h"

#include <optional>

namespace qz::scene {
namespace {

using vrx::ByteView;

constexpr size_t kMinMaterialBytes = 116;
constexpr size_t kPixelLibAt = 48;
constexpr size_t kVertexLibAt = 52;
constexpr size_t kAlphaModeAt = 56;
constexpr size_t kFlagsAt = 64;
constexpr size_t kAlphaRefAt = 76;
constexpr size_t kGroup2CountAt = 80;
constexpr size_t kGroup1FirstAt = 81;
constexpr size_t kGroup2FirstAt = 82;
constexpr uint32_t kStagesSlot = 84;
constexpr size_t kPixelCountAt = 88;
constexpr uint32_t kPixelConstantsSlot = 92;
constexpr size_t kVertexCountAt = 104;
constexpr uint32_t kVertexConstantsSlot = 108;
constexpr uint64_t kRegisterBytes = 16;
constexpr uint64_t kStageBytes = 16;

/// `count` 16-byte registers at the pointer in `slot`, as four words each;
/// none when the count is 0 or the pointer absent.
std::vector<uint32_t> constants(const vrx::Drm::Section& section, uint32_t count, uint32_t slot) {
    if (count == 0) return {};
    const std::optional<uint32_t> at = section.localPointer(slot);
    if (!at) return {};
    const ByteView data = section.data;
    requireRange(data, *at, count, kRegisterBytes);
    std::vector<uint32_t> words(size_t(count) * 4);
    for (size_t i = 0; i < words.size(); ++i) words[i] = vrx::loadU32(data.data + *at + 4 * i);
    return words;
}

uint8_t stageGroup(uint32_t index, uint8_t group1First, uint8_t group2First) {
    return index < group1First ? 0 : index < group2First ? 1 : 2;
}

std::vector<TextureStage> stages(const vrx::Drm::Section& section) {
    const ByteView data = section.data;
    const uint8_t group2Count = readU8(data, kGroup2CountAt);
    const uint8_t group1First = readU8(data, kGroup1FirstAt);
    const uint8_t group2First = readU8(data, kGroup2FirstAt);
    const std::optional<uint32_t> at = section.localPointer(kStagesSlot);
    if (!at || group2First < group1First) return {};
    const uint32_t count = uint32_t(group2First) + group2Count;
    requireRange(data, *at, count, kStageBytes);
    std::vector<TextureStage> out;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = data.data + *at + kStageBytes * i;
        TextureStage s;
        s.texture = vrx::loadU32(r);
        s.param = vrx::loadU32(r + 8);
        s.kind = r[12];
        s.sampler = r[13];
        s.extra = vrx::loadU16(r + 14);
        s.group = stageGroup(i, group1First, group2First);
        out.push_back(s);
    }
    return out;
}

} // namespace

Material parseMaterial(const vrx::Drm::Section& section, uint32_t* shaderLibIds) {
    Material m;
    m.id = section.id;
    const ByteView data = section.data;
    if (data.size < kMinMaterialBytes) return m;
    m.alphaMode = uint8_t(readU32(data, kAlphaModeAt));
    m.alphaRef = readU8(data, kAlphaRefAt);
    m.flags = readU32(data, kFlagsAt);
    if (shaderLibIds) {
        shaderLibIds[0] = readU32(data, kVertexLibAt);
        shaderLibIds[1] = readU32(data, kPixelLibAt);
    }
    m.pixelConstants = constants(section, readU32(data, kPixelCountAt), kPixelConstantsSlot);
    m.vertexConstants = constants(section, readU16(data, kVertexCountAt), kVertexConstantsSlot);
    m.stages = stages(section);
    return m;
}

} // namespace qz::scene
