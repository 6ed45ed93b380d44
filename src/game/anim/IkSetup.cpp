#include "game/anim/IkSetup.h"

#include "base/Angles.h"

namespace qz::game {

namespace {

constexpr uint32_t kChainCountOffset = 1480;
constexpr uint32_t kChainTableSlot = 1484;
constexpr uint32_t kRawChainSize = 76;
constexpr uint16_t kMaxChains = 256;

/// One chain from its raw 76-byte record; the caller has checked that the
/// record lies inside the section.
IkChain rawChain(const SectionFields& r) {
    IkChain c;
    c.id = *r.i32(0);
    c.kind = *r.i32(4);
    c.word2 = *r.i32(8);
    c.code = *r.u16(12);
    c.code2 = *r.u16(14);
    c.probeUp = *r.f32(20);
    c.probeDown = *r.f32(24);
    c.words6 = {*r.i32(28), *r.i32(32)};
    c.footHeight = *r.f32(36);
    c.words9 = {int32_t(*r.u8(40)), int32_t(*r.u8(44))};
    c.bone = *r.i16(52);
    c.boneHigh = *r.i16(54);
    c.flags = *r.i32(64);
    return c;
}

IkChain builtInChain(int32_t id, int32_t kind, uint16_t code, uint16_t code2, float probe, float footHeight,
                     int16_t bone, int32_t flags) {
    IkChain c;
    c.id = id;
    c.kind = kind;
    c.code = code;
    c.code2 = code2;
    c.probeUp = probe;
    c.probeDown = probe;
    c.footHeight = footHeight;
    c.words9 = {2, 3};
    c.bone = bone;
    c.boneHigh = bone;
    c.flags = flags;
    return c;
}

} // namespace

IkSetup::IkSetup()
    : chains{builtInChain(12, 1, 0x30, 0, 158.025f, 26.864f, 6, 31), builtInChain(13, 1, 0x31, 0, 158.025f, 26.864f, 11, 31),
             builtInChain(14, 7, 0x40, 0x42, 0, 0, 0, 1), builtInChain(15, 7, 0x41, 0x43, 0, 0, 0, 1)} {}

std::optional<IkSetup> ikSetupFrom(const ObjectRef& player) {
    const SectionFields r = player.recordFields();
    const std::optional<uint16_t> count = r.u16(kChainCountOffset);
    const std::optional<uint32_t> table = r.samePointer(kChainTableSlot);
    if (!count || !table || *count < 1 || *count > kMaxChains) return std::nullopt;
    const uint64_t size = player.recordSection().data.size;
    if (*table > size || size - *table < uint64_t(*count) * kRawChainSize) return std::nullopt;

    IkSetup setup;
    setup.chains.clear();
    for (uint32_t k = 0; k < *count; ++k) setup.chains.push_back(rawChain(r.at(*table + uint64_t(k) * kRawChainSize)));

    const std::optional<int32_t> look = r.i32(432), lookReference = r.i32(424), pelvis = r.i32(360);
    const std::optional<float> maxYaw = r.f32(3284), maxPitch = r.f32(3288);
    if (!look || !lookReference || !pelvis || !maxYaw || !maxPitch) return std::nullopt;
    if (*look <= 0 || *lookReference <= 0 || !(*maxYaw > 0.0f) || !(*maxPitch > 0.0f)) return std::nullopt;
    setup.lookBone = *look;
    setup.lookReferenceBone = *lookReference;
    setup.pelvisBone = *pelvis;
    setup.maxLookYaw = *maxYaw * kDegToRad;
    setup.maxLookPitch = *maxPitch * kDegToRad;
    return setup;
}

} // namespace qz::game
