#pragma once

// The sample save slot "sample_save": a game in sample_objects with the
// door's leaf half way through its opening transition, the uzis drawn and
// two treasures found, written as the save file format gives it (the header
// line with zlib's CRC-32 of the body, the body as JSON of indent 1).
// Beside it "sample_grenade": a game in sample_arena with three grenades,
// the player facing the gunner 700 units away, within a throw.

#include <filesystem>
#include <string>

namespace qz::testkit {

namespace sample {
inline constexpr const char* kSaveSlot = "sample_save";
/// Where the save puts the player, in sample_objects' unit space.
inline constexpr float kSavePlayer[3] = {-1000.0f, 0.0f, 0.0f};
inline constexpr int kSaveTreasures = 2;

inline constexpr const char* kGrenadeSlot = "sample_grenade";
/// Where the grenade save puts the player, in sample_arena's unit space:
/// north of the wall, 700 units from the gunner (at (0, 900, 0)), facing
/// it (yaw -90 degrees) with the camera behind him.
inline constexpr float kGrenadePlayer[3] = {0.0f, 1600.0f, 0.0f};
inline constexpr float kGrenadeYaw = -1.5707964f;
/// Grenades carried: within the cap of the default ammunition level (6).
inline constexpr int kGrenadeCount = 3;
} // namespace sample

/// The body of the sample save (its JSON text).
std::string sampleSaveBody();

/// The whole file: header line and body.
std::string sampleSaveFile();

/// The grenade save's body and whole file.
std::string sampleGrenadeSaveBody();
std::string sampleGrenadeSaveFile();

/// Writes "sample_save.qzsave" and "sample_grenade.qzsave" into `savesDir`
/// (created when missing). Throws std::runtime_error "testkit: cannot write
/// <path>" when a write fails, leaving none of the files it made.
void writeSampleSave(const std::filesystem::path& savesDir);

} // namespace qz::testkit
