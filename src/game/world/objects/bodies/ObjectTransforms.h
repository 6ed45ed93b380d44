#pragma once

// Where objects are: markers on object models, objects hanging on other
// objects' markers, the sections of uber objects and insertion points.
//
// Reads (through ObjectPlaces): the script objects, the object models
// (ObjectPhysicsSource), the uber objects and the objects' own joints.
// Changes: the object model cache and the uber objects, which make their
// records on first sight.

#include "game/world/objects/bodies/ObjectModels.h"
#include "game/world/objects/uber/UberObjects.h"
#include "physics/model/ObjectPhysics.h"
#include "script/Runtime.h"

#include <string>

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::game {

/// The first marker of `model` whose 16-bit id, zero-extended, equals
/// `markerId`; null for a negative id or none.
const physics::ObjectPhysics::Marker* findMarker(const physics::ObjectPhysics& model, int32_t markerId);

/// The rest matrix of segment `segment` of `model`; the identity for an
/// index outside the segment list (compared unsigned).
glm::mat4 segmentRest(const physics::ObjectPhysics& model, int32_t segment);

/// Marker `markerId` of `model` placed by `objectTransform`:
/// objectTransform * S * R * placementMatrix(marker position, angles), with
/// R the marker segment's rest matrix and S that segment's skin matrix when
/// `skin` has one (posed bone matrices times the inverse rest, so S * R is
/// the posed segment). `objectTransform` itself for an id no marker has.
glm::mat4 modelMarkerTransform(const physics::ObjectPhysics& model, const glm::mat4& objectTransform, int32_t markerId,
                               const std::vector<glm::mat4>* skin);

/// The posed bones an object offers spots on: objectBoneMatrices(o) when it
/// has an animation graph, no stored pose, an identity body matrix and a
/// zero offset (it animates in place); empty otherwise.
std::optional<std::vector<glm::mat4>> poseBonesAtPlacement(const script::Runtime& runtime, const script::Object& o);

/// Where the script objects are, over live references into the parts that
/// know: valid until one of them is destroyed. Matrices are world space
/// (game units).
class ObjectPlaces {
public:
    /// `uber` and `context` are the uber objects and what they are handed;
    /// `models` the objects' physics models.
    ObjectPlaces(UberObjects& uber, UberContext context, ObjectPhysicsSource& models)
        : uber_(uber), context_(context), models_(models) {}

    /// The objects' physics models these places are read from.
    ObjectPhysicsSource& models() const { return models_; }
    /// Whether the object's model is a grapple model with a grapple ring.
    bool hasGrappleRing(int uid) const;
    /// The marker `markerId` of the object's model at the object's rest
    /// placement; empty without a model or such a marker.
    std::optional<glm::mat4> objectMarkerTransform(const script::Object& object, int32_t markerId) const;
    /// The object's world transform, following at most 8 attachment links
    /// (callers pass depth 0).
    glm::mat4 attachedTransform(const script::Object& object, int32_t depth) const;
    /// Section `section` of an uber object; empty for an object without uber data.
    std::optional<glm::mat4> objectSectionTransform(const script::Object& object, int32_t section) const;
    /// Where an object inserted into `receiver` (its section, -1 the object
    /// itself) sits: the section at its HInfo record, or the section itself
    /// without one; the receiver's own transform for -1. Empty without the
    /// receiver's model, or for a section it does not have.
    std::optional<glm::mat4> insertionPointTransform(const script::Object& receiver, int32_t section) const;

private:
    UberObjects& uber_;
    UberContext context_;
    ObjectPhysicsSource& models_;
};

} // namespace qz::game
