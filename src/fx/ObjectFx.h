#pragma once

#include "fx/BoltDef.h"
#include "fx/Event.h"
#include "fx/FilterDef.h"
#include "fx/GlowDef.h"
#include "fx/LightDef.h"
#include "fx/ParticleDef.h"
#include "fx/TrailDef.h"
#include "vrx/Drm.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qz::fx {

/// A fade definition (a 12-byte record of an effect section).
struct FadeDef {
    float from = 0.0f;  ///< i16 / 4096
    float to = 0.0f;    ///< i16 / 4096
    int32_t frames = 0;
    uint8_t flags = 0;  ///< bit 7: the runtime does not use the entry
};

/// One alias of an effect section: a number that names a definition.
struct FxAlias {
    uint8_t id = 0;
    /// The list `index` points into: 0 particles, 1 trails, 2 glows, 3 bolts,
    /// 5 screen-filter entries, 6 lights; others are the runtime's to reject.
    uint8_t kind = 0;
    uint8_t index = 0;
};

/// One sound slot of an object.
struct SoundSlot {
    int32_t section = -1; ///< target section of the slot's sound data, -1 without a pointer
    uint32_t offset = 0;  ///< its target offset, 0 without a pointer
    int16_t segment = 0;
};

/// A marker of the object's physics model as effects attach to it.
struct Marker {
    int32_t segment = 0;     ///< the parent segment
    glm::mat4 local{1.0f};   ///< translation x Rx x Ry x Rz, in the parent segment's space
};

/// Everything an object can show as an effect: immutable once built and
/// shared as std::shared_ptr<const ObjectFx>. Owns every list by value; the
/// screen-filter entries share their resources.
struct ObjectFx {
    std::vector<ParticleDef> particles_;
    std::vector<GlowDef> glows_;
    std::vector<LightDef> lights_;
    std::vector<FilterDef> filters_;
    std::vector<TrailDef> trails_;
    std::vector<BoltDef> bolts_;
    std::vector<FadeDef> fades_;
    std::vector<FxAlias> aliases_;
    std::vector<Event> events_; ///< the object's automatic event list
    std::string name_;          ///< the object's name when the library loaded it
    /// The file the effects came from, kept alive for the sound slots; set by
    /// the library.
    std::shared_ptr<const vrx::Drm> drm_;
    std::vector<SoundSlot> soundSlots_;
    std::map<std::string, std::vector<Event>> animEvents_; ///< event lists by animation name
    std::vector<glm::mat4> segmentMatrices_; ///< rest matrix of each segment of physics model 0
    std::map<int, Marker> markers_;          ///< by marker id

    /// The ids of every texture the definitions name, ascending and without
    /// duplicates: particles not drawn untextured (their materials' two
    /// textures, else their frames, else their texture), glows (frames and
    /// texture), trails (their material's two textures when they have one,
    /// and their texture) and bolts (both textures). A frame list names all
    /// its ids; every other id counts only when it is not 0.
    std::vector<uint32_t> textureIds() const;

    /// The model-space matrix of a segment: a segment >= 0 is its bone when
    /// below the bone count, else its rest matrix, else identity; a negative
    /// one is the marker of id -segment (its parent's matrix by the same rule
    /// times its local matrix), identity without such a marker.
    glm::mat4 segmentMatrix(int segment, std::span<const glm::mat4> bones) const;

    /// Whether something draws with the default particle texture: a glow
    /// with neither texture nor frames, a trail with neither texture nor
    /// material, or a bolt lacking either texture.
    bool usesDefaultTexture() const;
};

} // namespace qz::fx
