#pragma once

#include "support/anim/Animation.h"
#include "support/anim/GameObject.h"
#include "support/sample/SampleInstall.h"

#include <cstdint>

#include <string>
#include <utility>
#include <vector>

namespace qz::testkit {

/// The projectile objects of the sample's weapons: (object id, name), for
/// the object list.
std::vector<std::pair<unsigned, std::string>> sampleProjectiles();

/// Adds the files the player's animation library reads: "pc-w\vessra.drm"
/// (every player clip, one tiny animation shared by all but the moving ones;
/// the 110-bone body with its hair;
/// mount markers; the ammunition reserve tables), the seven weapon objects
/// with their clips, fire clips and records, their projectiles and
/// "pc-w\motorcycle.drm" with its clips, vehicle record, wheels and bones.
void addAnimLibraryFiles(SampleInstall& install);

/// The sample's "motorcycle" object: its clips, its two-wheel vehicle
/// record (the built-in handling, half the top speed), its physics model
/// (the 9-bone skeleton) and its look.
GameObjectFile sampleMotorcycleObject();

/// A clip of `frames` frames whose one bone stands still.
AnimSection framesClip(uint16_t frames);

} // namespace qz::testkit
