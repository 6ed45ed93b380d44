#pragma once

#include "formats/ObjectList.h"
#include "formats/level/Level.h"
#include "scene/model/SceneData.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <memory>
#include <string_view>

namespace qz::scene {

/// The render scene of one level unit: the unit's own render models (terrain
/// included), those of its stream groups, its IMF placements and the models
/// of its placed objects (intros, births and the sections of uber objects),
/// with their materials and textures and the unit's environment.
///
/// `unitPath` is the archive name of the unit file, "pc-w\<unit>.drm"; it
/// prefixes the warnings. Mesh order: unit geometry by ascending render
/// resource id, then IMF placements, then intros in intro order. Mesh names
/// carry the tags " @imf <name>", " @dormant", " @intro <uid>",
/// " @section <s>" and " @model <m>" by which later code finds them.
///
/// This form reads the unit file, its level record (loadUnitLevel) and the
/// archives' object list itself, for the programs that read a unit on
/// their own (the viewer, qz-asset); the game hands the records its unit
/// load read to the second form. Throws vrx::FormatError "not in bigfile:
/// <unitPath>" when the archive set has no such file, and the errors of
/// parsing the file or reading its level data (formats::loadLevel) or its
/// materials. Everything else that cannot be drawn (missing stream groups,
/// object files, models) becomes a line of SceneData::warnings and the rest
/// of the scene is built.
///
/// Keeps all its state in the call; safe to run on any thread.
SceneData buildUnitScene(const vrx::BigfileSet& archives, std::string_view unitPath);

/// The same over what the unit's load already read (the world's unit
/// loader): its file `unit` parsed from `unitPath`, its level record
/// `level` (loadUnitLevel of `unit`) and the archives' object list
/// `objectNames` (null when the archives do not hold it), so that none of
/// them is read or parsed twice. Throws std::invalid_argument "<unitPath>:
/// no unit file or level record handed to the scene" when `unit` or `level`
/// is null. The scene keeps no reference to them.
SceneData buildUnitScene(const vrx::BigfileSet& archives, std::string_view unitPath,
                         std::shared_ptr<const vrx::Drm> unit, std::shared_ptr<const formats::Level> level,
                         std::shared_ptr<const formats::ObjectNames> objectNames);

} // namespace qz::scene
