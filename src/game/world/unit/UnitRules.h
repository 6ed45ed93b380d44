#pragma once

#include "formats/level/Intro.h"
#include "game/world/unit/ObjectCaches.h"
#include "game/world/unit/UnitData.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <optional>
#include <string>
#include <vector>

namespace qz::game {

// The per-object rules of the unit loader that need more than the intro:
// grapple points and cinematic objects.

/// The grapple point that the intro of object `name` gives, from the
/// object's grapple data `object` (its kind found by name or by the class
/// chain of the intro's script).
UnitData::GrapplePoint grapplePoint(const vrx::Drm& unit, const formats::Intro& intro, const std::string& name,
                                    const GrappleObject& object);

/// The chapter start units named, as identifiers, in the script section
/// `section` of `unit`, lower-cased, in order of appearance, repeats kept.
std::vector<std::string> chapterIdentifiers(const vrx::Drm& unit, unsigned section);

/// The cinematic that the class of script section `section` plays: the
/// entry of `cinematics` that its first valued property of type 3521 names;
/// empty when there is none or the index is not below the table's size.
/// Throws what readProgram throws.
std::string cinematicName(const vrx::Drm& unit, unsigned section, const std::vector<std::string>& cinematics);

} // namespace qz::game
