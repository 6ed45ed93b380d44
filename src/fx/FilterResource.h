#pragma once

#include "vrx/Drm.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>

namespace qz::fx {

/// A screen-filter resource: the colour curves, blur, depth of field,
/// finish, feedback, noise and shade settings of one filter dtpdata section.
/// Immutable once built and shared by every effect entry that names it.
/// Colours keep red in the lowest byte; flags are 0 or 1.
struct FilterResource {
    /// Bytes of a colour matrix: 3 input channels x 3 output channels x 256
    /// levels, index input x 768 + output x 256 + level.
    static constexpr size_t kMatrixBytes = 2304;
    /// The least section size a resource is read from.
    static constexpr size_t kMinSectionBytes = 12736;

    uint8_t colourOn = 0;      ///< the colour stage gates the blur fields and both matrices
    uint8_t dofOn = 0;         ///< depth of field
    uint8_t sceneMatrixOn = 0; ///< the scene matrix applies
    float blurRadius = 0.0f;   ///< a mip level
    float blurAmount = 0.0f;
    uint32_t tint = 0;         ///< R, G, B; 24 bits
    float dofNear = 0.0f;      ///< depth-of-field near distance, world units
    float dofFar = 0.0f;       ///< depth-of-field far distance, world units
    std::array<uint8_t, kMatrixBytes> sceneMatrix{};
    std::array<uint8_t, kMatrixBytes> blurMatrix{};
    std::array<uint8_t, 256> dofCurve{};
    uint8_t finishOn = 0;
    uint8_t finishWeighted = 0;  ///< counts toward the finish-matrix weight
    uint8_t finishHasMatrix = 0; ///< the finish has its own matrix
    float finishBlur = 0.0f;
    float finishAmount = 0.0f;
    std::array<uint8_t, kMatrixBytes> finishMatrix{};
    uint8_t feedbackOn = 0;
    std::array<float, 6> feedback{}; ///< keep, amount, blur, zoom x, zoom y, angle
    uint32_t feedbackColour = 0;     ///< R, G, B in the three low bytes
    uint8_t noiseOn = 0;
    uint32_t noiseColour = 0;        ///< R, G, B in the three low bytes
    float noiseAlpha = 0.0f;         ///< 0..255
    float noiseCells = 0.0f;
    uint8_t shadeOn = 0;             ///< contributes to the shade colour and fog
    uint32_t shadeColour = 0;        ///< R, G, B; 24 bits
    float fogStartOffset = 0.0f;
    float fogEndOffset = 0.0f;
    std::array<uint8_t, 256> shadeCurve{};
};

/// Resources by section id; an entry may hold an empty pointer (no usable
/// resource of that id), which is remembered like a full one.
using FilterCache = std::map<uint32_t, std::shared_ptr<const FilterResource>>;

/// The resource of the first dtpdata section of id `sectionId`, through
/// `cache`: an id asked for before returns its entry without searching the
/// file again. Id 0, an id no dtpdata section has and a section shorter than
/// FilterResource::kMinSectionBytes give an empty pointer. Never throws for
/// the file's data.
std::shared_ptr<const FilterResource> filterResource(const vrx::Drm& drm, uint32_t sectionId, FilterCache& cache);

/// The same through a cache that lives only for the call.
std::shared_ptr<const FilterResource> loadFilterResource(const vrx::Drm& drm, uint32_t sectionId);

} // namespace qz::fx
