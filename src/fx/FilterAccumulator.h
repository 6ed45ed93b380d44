#pragma once

#include "fx/FilterResource.h"

#include <array>
#include <cstdint>

namespace qz::fx {

/// The shade of a place after the screen filters: colour, fog and a curve.
struct ShadeParams {
    float colour[3] = {0.0f, 0.0f, 0.0f}; ///< 0..1
    float fogStart = 0.0f;                ///< world units
    float fogEnd = 0.0f;                  ///< world units
    std::array<uint8_t, 256> curve{};
};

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
    /// Folds the sum into the base shade: `base` is colour R, G, B (0..1),
    /// fog start and fog end.
    ShadeParams apply(const float base[5]) const;
};

} // namespace qz::fx
