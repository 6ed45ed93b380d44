#pragma once

#include "physics/model/ObjectPhysics.h"
#include "script/Runtime.h"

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

} // namespace qz::game
