#pragma once

#include "fx/FilterResource.h"
#include "render/RenderCommon.h"

#include <array>
#include <cstdint>

namespace qz::fx {

/// The summed shade contributions of a frame's screen filters; a plain
/// value its owner clears before each composition.
struct FilterAccumulator {
    float weight = 0.0f;
    float fogStartOffset = 0.0f;
    float fogEndOffset = 0.0f;
    std::array<uint8_t, 3> colour{};  ///< R, G, B, saturating at 255
    std::array<uint8_t, 256> curve{}; ///< saturating at 255

    /// Adds the resource's shade colour, curve and fog offsets with `weight`.
    void add(const FilterResource& resource, float weight);
    /// Adds another sum: weights and fog offsets summed, colour and curve
    /// bytes summed and clamped to 255.
    void add(const FilterAccumulator& other);
    /// Folds the sum into the base shade (colour 0..1, fog, curve): `base` is colour R, G, B (0..1),
    /// fog start and fog end.
    render::ShadeParams apply(const float base[5]) const;
};

} // namespace qz::fx
