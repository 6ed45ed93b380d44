#pragma once

#include "fx/ObjectFx.h"
#include "fx/ObjectPhysicsLoader.h"
#include "vrx/Drm.h"

#include <string>
#include <vector>

namespace qz::fx {

/// Reads an object's effects from three sections of `drm`, given by their
/// indices (not ids), -1 for none:
/// - `eventSection`: the automatic event list, from offset 0;
/// - `objectSection`: the ObjectBase section, for the animation event lists
///   (each animation's dtpdata section from offset 4, kept by name when it
///   holds an active event; the first list of a name stays) and the sound
///   slots; with it, the segment matrices and markers of physics model 0
///   come from `loadObjectPhysics` (nothing is read without one);
/// - `fxSection`: the effect section with its definition lists and aliases.
///
/// Reading never runs past a section: fields past the end read 0, a list
/// count out of range or a missing pointer gives no list, and a record that
/// does not fit ends its list. Warnings, appended to `warnings` when it is
/// not null: "particle definition <i> past the end of its section" for the
/// particle list, and "effect segments: <text>" for any std::exception of
/// the physics model, after which the result keeps what was read before.
/// Errors of the data layer leave the function: vrx::FormatError for a
/// malformed relocation block, a material whose stages lie past its section
/// and a short light DTP; std::out_of_range for an index the file does not
/// have. `name_` and `drm_` stay empty (the library sets them).
ObjectFx parseObjectFx(const vrx::Drm& drm, int eventSection, int fxSection, int objectSection,
                       std::vector<std::string>* warnings, const ObjectPhysicsLoader& loadObjectPhysics = {});

} // namespace qz::fx
