#pragma once

#include "support/archive/Drm.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

// The definition records of an effect section, each written at the offsets
// of its layout. Every byte a layout does not define holds kFxFiller, so a
// reader that takes a field from the wrong place reads filler.

inline constexpr uint8_t kFxFiller = 0xA7;

/// Where a pointer slot of a record leads when the record does not carry
/// its own data: a section index of the file and an offset in it.
struct FxTarget {
    uint32_t section = 0;
    uint32_t offset = 0;
};

/// A counted id list: a u32 count and u32 ids, pointed at by a record slot.
struct FxIdList {
    std::vector<uint32_t> ids;
    std::optional<uint32_t> count; ///< written instead of ids.size()
    /// When set, the slot points here and nothing is written for the list.
    std::optional<FxTarget> elsewhere;
};

/// A colour key between the first and the last of a particle definition.
struct FxParticleKey {
    uint32_t colour = 0;
    float size = -1.0f;
    int16_t sizeSpread = 0;
    int16_t time100 = 0; ///< the key's time x 100
};

/// A particle definition record (380 bytes).
struct FxParticleRecord {
    float firstSize = 0.0f;       ///< 0
    uint8_t flags = 0;            ///< 4
    uint8_t byte5 = 0;            ///< 5 (bit 0: batch)
    uint8_t mode = 0;             ///< 6
    uint16_t segment = 0;         ///< 10
    uint16_t segment2 = 0;        ///< 12
    float radiusMax = 0.0f;       ///< 16
    std::array<float, 3> velocity{};       ///< 20
    std::array<float, 3> velocitySpread{}; ///< 32
    std::array<float, 3> acceleration{};   ///< 44
    uint32_t firstColour = 0;     ///< 56
    uint32_t lastColour = 0;      ///< 60
    int16_t emitterFrames = 0;    ///< 68
    uint16_t lifeFrames = 0;      ///< 70
    float rate = 0.0f;            ///< 72
    std::array<float, 3> offset{}; ///< 76
    uint16_t nearFadeEnd = 0;     ///< 90
    uint16_t nearFadeStart = 0;   ///< 92
    std::array<float, 2> screenSizeLimits{}; ///< 96
    uint8_t shape = 0;            ///< 104
    float radiusMin = 0.0f;       ///< 108
    float farDistance = 0.0f;     ///< 116
    float nearDistance = 0.0f;    ///< 120
    uint8_t lifeSpread = 0;       ///< 124
    float lastSize = 0.0f;        ///< 128
    int16_t lastSizeSpread = 0;   ///< 132
    int16_t firstSizeSpread = 0;  ///< 134
    uint8_t byte136 = 0;          ///< 136 (bits 5-6: medium)
    int8_t frameOffset = 0;       ///< 145
    uint16_t unused148 = 0;       ///< 148
    uint16_t velocitySegment = 0; ///< 150
    uint16_t shapeSegment = 0;    ///< 170
    uint8_t frameMode = 0;        ///< 177
    FxParticleKey key1;           ///< 184, 188, 192, time at 206
    FxParticleKey key2;           ///< 196, 200, 204, time at 208
    std::array<float, 4> sizeFactors{}; ///< 224, 228, 232, 236
    int16_t angle = 0;            ///< 244
    int16_t angleSpread = 0;      ///< 246
    float spin = 0.0f;            ///< 248
    float spinSpread = 0.0f;      ///< 252
    uint32_t texture = 0;         ///< 272
    std::optional<FxIdList> frames; ///< pointer at 276
    std::array<uint8_t, 4> blends{}; ///< 284..287
    uint8_t byte332 = 0;          ///< 332 (bit 1: no batch)
    int16_t distanceBias = 0;     ///< 350
    int16_t lengthUnit = 0;       ///< 356
    uint32_t word360 = 0;         ///< 360, written when materialRef is empty
    /// Written at 360 with an id reference of type 10 (material).
    std::optional<uint32_t> materialRef;
    std::optional<FxIdList> materials; ///< pointer at 364
    uint8_t atlasColumns = 0;     ///< 372
    uint8_t atlasRows = 0;        ///< 373
    uint8_t frameCount = 0;       ///< 374
    uint8_t firstFrame = 0;       ///< 375
};

/// A glow record (88 bytes).
struct FxGlowRecord {
    uint8_t flags = 0;         ///< 0
    uint8_t kind = 0;          ///< 1
    uint16_t segment = 0;      ///< 2
    uint8_t stopId = 0;        ///< 12
    uint8_t sizeSpread = 0;    ///< 15
    int16_t size = 0;          ///< 16
    std::array<uint16_t, 2> startScale{}; ///< 20, 22
    std::array<int16_t, 2> endScale{};    ///< 24, 26
    uint32_t lifeFrames = 0;   ///< 28
    uint16_t fadeOutFrames = 0; ///< 34
    uint8_t axisByte = 0;      ///< 38 (low 4 bits: signed axis mode)
    uint16_t axisFrom = 0;     ///< 40
    uint16_t axisTo = 0;       ///< 42
    std::array<float, 4> angles{}; ///< 44..56: angle, spread, spin, spin spread
    uint8_t frameRate = 0;     ///< 60
    uint32_t texture = 0;      ///< 64
    std::optional<FxIdList> frames; ///< pointer at 68
    std::array<int16_t, 3> offset{}; ///< 72, 74, 76
};

/// A light record (36 bytes).
struct FxLightRecord {
    uint16_t lifeFrames = 0;   ///< 2
    int16_t segment = 0;       ///< 6
    std::array<uint8_t, 3> startColour{}; ///< 10
    std::array<uint8_t, 3> endColour{};   ///< 14
    uint8_t flags = 0;         ///< 17 (bit 0: automatic start)
    uint16_t startRadius = 0;  ///< 18
    uint16_t endRadius = 0;    ///< 20
    int16_t lifeFrames2 = 0;   ///< 22
    int16_t fadeInFrames = 0;  ///< 24
    int16_t fadeOutFrames = 0; ///< 26
    uint32_t lightId = 0;      ///< 32
};

/// A screen-filter entry record (40 bytes).
struct FxFilterRecord {
    uint8_t flags = 0;         ///< 1 (bit 0: automatic start)
    int16_t fadeInFrames = 0;  ///< 2
    uint32_t colour = 0;       ///< 4
    uint8_t stopId = 0;        ///< 9
    int16_t fadeOutFrames = 0; ///< 10
    int16_t holdFrames = 0;    ///< 12
    int16_t intensity128 = 0;  ///< 14
    uint16_t radius = 0;       ///< 16
    int16_t falloff4096 = 0;   ///< 18
    uint32_t resourceId = 0;   ///< 20
    float screenRadius = 0.0f; ///< 24
};

/// A trail record (44 bytes).
struct FxTrailRecord {
    uint8_t stopId = 0;        ///< 0
    uint8_t flags = 0;         ///< 1 (bit 0: automatic start)
    uint32_t materialId = 0;   ///< 4
    int16_t segmentA = 0;      ///< 8
    int16_t segmentB = 0;      ///< 10
    uint8_t blocked = 0;       ///< 12
    int16_t lifeFrames = 0;    ///< 14
    int16_t segmentFrames = 0; ///< 16
    int16_t fade4096 = 0;      ///< 18
    uint32_t texture = 0;      ///< 32
    uint8_t fadeInFrames = 0;  ///< 37
    uint8_t fadeOutFrames = 0; ///< 38
};

/// A bolt record (184 bytes).
struct FxBoltRecord {
    uint16_t lifeFrames = 0;   ///< 2
    std::array<int16_t, 3> offsetA{}; ///< 16
    int16_t segmentA = 0;      ///< 22
    std::array<int16_t, 3> offsetB{}; ///< 24
    uint16_t segmentB = 0;     ///< 32
    uint8_t flags = 0;         ///< 76 (bit 0: automatic start)
    uint8_t stopId = 0;        ///< 77
    int16_t fadeOutFrames = 0; ///< 88
    uint32_t textureA = 0;     ///< 100
    uint32_t textureB = 0;     ///< 104
    uint16_t jitterA = 0;      ///< 108
    uint16_t jitterB = 0;      ///< 110
};

/// A fade record (12 bytes).
struct FxFadeRecord {
    int16_t from4096 = 0; ///< 0
    int16_t to4096 = 0;   ///< 2
    int32_t frames = 0;   ///< 4
    uint8_t flags = 0;    ///< 11
};

/// An alias record (4 bytes).
struct FxAliasRecord {
    uint8_t id = 0;
    uint8_t kind = 0;
    uint8_t index = 0;
};

/// The lists of an effect section's header, for ordering them in the data.
enum class FxList { Particles, Trails, Glows, Bolts, Filters, Lights, Fades, Aliases };

/// An effect section (dtpdata). Data: the header (`headerBytes` of it, its
/// pointer slots relocated even where the data is cut shorter), then the
/// counted id lists of the records, then the record lists in `order`; the
/// last `trim` bytes of that data are cut off. With `recordsIn`, the id
/// lists and records go to a second dtpdata section instead, which the
/// caller places at that section index. A list with no records gets no
/// pointer; its count is written all the same.
struct FxEffectSection {
    uint32_t id = 0;
    std::vector<FxParticleRecord> particles;
    std::optional<uint32_t> particleCount;
    std::vector<FxTrailRecord> trails;
    std::optional<uint32_t> trailCount;
    std::vector<FxGlowRecord> glows;
    std::optional<uint32_t> glowCount;
    std::vector<FxBoltRecord> bolts;
    std::optional<uint32_t> boltCount;
    std::vector<FxFilterRecord> filters;
    std::optional<uint32_t> filterCount;
    std::vector<FxLightRecord> lights;
    std::optional<uint32_t> lightCount;
    std::vector<FxFadeRecord> fades;
    std::optional<uint32_t> fadeCount;
    std::vector<FxAliasRecord> aliases;
    std::optional<uint16_t> aliasCount;
    size_t headerBytes = 76;
    std::vector<FxList> order{FxList::Particles, FxList::Trails, FxList::Glows,  FxList::Bolts,
                              FxList::Filters,   FxList::Lights, FxList::Fades,  FxList::Aliases};
    size_t trim = 0;
    std::optional<uint32_t> recordsIn; ///< section index of the records section
    uint32_t recordsId = 0;            ///< id of the records section
};

/// The effect section, then the records section when `recordsIn` is set.
std::vector<DrmSection> effectSections(const FxEffectSection& effect);

/// The effect section alone (`recordsIn` must be empty).
DrmSection effectSection(const FxEffectSection& effect);

} // namespace qz::testkit
