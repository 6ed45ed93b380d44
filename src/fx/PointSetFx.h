#pragma once

#include "fx/Event.h"
#include "fx/ObjectFx.h"
#include "vrx/Drm.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qz::fx {

/// A stand-alone effect of a level unit: a generic effect object, the point
/// set's own event list and the matrices its segments stand at.
struct PointSetFx {
    int32_t id = 0;      ///< the list record's id; the requested id for a single point set
    std::string name;    ///< empty for a single point set
    std::shared_ptr<const ObjectFx> fx; ///< the generic effect object; never empty in a built record
    std::vector<Event> events;          ///< the point set's own event list
    /// Segment i of the effect stands at points[i]: the record's transform
    /// (moved to the mean of the extra points when it has any), then at most
    /// 64 extra points. Empty for a single point set.
    std::vector<glm::mat4> points;
    int32_t value = 0;   ///< carried for callers; 0 for a single point set
};

/// Every point set of a level unit's list, in list order. Records whose
/// point-set section is missing are skipped silently; one whose generic
/// effect object is missing adds "FX point set list <id>: GenericFXObject
/// <f> not in the unit" to `warnings` when it is not null. Point sets naming
/// the same effect section share one ObjectFx. Errors of the data layer
/// (vrx::FormatError) leave the function with no partial result.
std::vector<PointSetFx> loadUnitObjectFx(const vrx::Drm& unitDrm, std::vector<std::string>* warnings);

} // namespace qz::fx
