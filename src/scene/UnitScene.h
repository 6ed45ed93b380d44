#pragma once

#include "formats/ObjectList.h"
#include "formats/level/Births.h"
#include "formats/level/Level.h"
#include "scene/model/SceneData.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <memory>
#include <span>
#include <string>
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
/// This form reads the unit file, its level record (loadUnitLevel), the
/// archives' object list and the births (formats::loadBirths) itself, for
/// the programs that read a unit on their own (the viewer, qz-asset); the
/// game hands the records its unit load read to the second form. Throws vrx::FormatError "not in bigfile:
/// <unitPath>" when the archive set has no such file, and the errors of
/// parsing the file or reading its level data (formats::loadLevel) or its
/// materials. Everything else that cannot be drawn (missing stream groups,
/// object files, models) becomes a line of SceneData::warnings and the rest
/// of the scene is built.
///
/// Keeps all its state in the call; safe to run on any thread.
SceneData buildUnitScene(const vrx::BigfileSet& archives, std::string_view unitPath);

/// The births of a unit as its load read them (formats::loadBirths of the
/// unit's intros over the object list): the born objects, in birth order,
/// and the warnings of the births left out, one line each.
struct UnitBirths {
    std::span<const formats::Birth> births;
    std::span<const std::string> warnings;
};

/// The same over what the unit's load already read (the world's unit
/// loader): its file `unit` parsed from `unitPath`, its level record
/// `level` (loadUnitLevel of `unit`), the archives' object list
/// `objectNames` (null when the archives do not hold it) and its births
/// `births` (placed after the intros, their warnings among the scene's
/// where its own read would add them), so that none of them is read or
/// parsed twice. Throws std::invalid_argument "<unitPath>: no unit file or
/// level record handed to the scene" when `unit` or `level` is null. The
/// scene keeps no reference to them.
SceneData buildUnitScene(const vrx::BigfileSet& archives, std::string_view unitPath,
                         std::shared_ptr<const vrx::Drm> unit, std::shared_ptr<const formats::Level> level,
                         std::shared_ptr<const formats::ObjectNames> objectNames, UnitBirths births);

} // namespace qz::scene
