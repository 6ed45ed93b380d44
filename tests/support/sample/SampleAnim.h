#pragma once

#include "support/sample/SampleInstall.h"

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

} // namespace qz::testkit
