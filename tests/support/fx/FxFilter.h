#pragma once

#include "support/archive/Drm.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz::testkit {

/// The fields of a screen-filter resource DTP at the offsets of its layout.
/// Bytes the layout does not define hold `filler`.
struct FilterResourceRecord {
    std::array<uint8_t, 2304> sceneMatrix{};  ///< 0
    std::array<uint8_t, 2304> blurMatrix{};   ///< 2304
    std::array<uint8_t, 256> dofCurve{};      ///< 4608
    float blurRadius = 0.0f;                  ///< 4864
    float blurAmount = 0.0f;                  ///< 4868
    uint32_t tint = 0;                        ///< 4872
    uint8_t dofOn = 0;                        ///< 4876
    uint8_t sceneMatrixOn = 0;                ///< 4877
    uint8_t colourOn = 0;                     ///< 4878
    float dofNear = 0.0f;                     ///< 4880
    float dofFar = 0.0f;                      ///< 4884
    std::array<uint8_t, 2304> finishMatrix{}; ///< 9792
    float finishBlur = 0.0f;                  ///< 12096
    float finishAmount = 0.0f;                ///< 12100
    uint8_t finishHasMatrix = 0;              ///< 12104
    uint8_t finishOn = 0;                     ///< 12105
    uint8_t finishWeighted = 0;               ///< 12106
    uint32_t noiseColour = 0;                 ///< 12128
    int32_t noiseAlpha = 0;                   ///< 12132
    int32_t noiseCells = 0;                   ///< 12136
    uint8_t noiseOn = 0;                      ///< 12144
    std::array<float, 6> feedback{};          ///< 12148..12168: keep, amount, blur, zoom x, zoom y, angle
    uint32_t feedbackColour = 0;              ///< 12176
    uint8_t feedbackOn = 0;                   ///< 12180
    uint8_t shadeOn = 0;                      ///< 12196
    uint32_t shadeColour = 0;                 ///< 12200
    float fogStartOffset = 0.0f;              ///< 12204
    float fogEndOffset = 0.0f;                ///< 12208
    std::array<uint8_t, 256> shadeCurve{};    ///< 12212
    uint8_t filler = 0x5A;
    /// Data bytes written: 12736 holds the whole layout; the record is cut or
    /// padded with filler to this length.
    size_t size = 12736;
};

/// The record's bytes.
std::vector<uint8_t> writeFilterResource(const FilterResourceRecord& record);

/// A dtpdata section (type 7) of id `id` holding the record.
DrmSection filterResourceSection(const FilterResourceRecord& record, uint32_t id);

/// A record whose every field and array holds a distinct value, for tests
/// that check each one lands in its member.
FilterResourceRecord patternedFilterResource();

} // namespace qz::testkit
