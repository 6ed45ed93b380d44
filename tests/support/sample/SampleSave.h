#pragma once

// The sample save slot "sample_save": a game in sample_objects with the
// door's leaf half way through its opening transition, the uzis drawn and
// two treasures found, written as the save file format gives it (the header
// line with zlib's CRC-32 of the body, the body as JSON of indent 1).

#include <filesystem>
#include <string>

namespace qz::testkit {

namespace sample {
inline constexpr const char* kSaveSlot = "sample_save";
/// Where the save puts the player, in sample_objects' unit space.
inline constexpr float kSavePlayer[3] = {-1000.0f, 0.0f, 0.0f};
inline constexpr int kSaveTreasures = 2;
} // namespace sample

/// The body of the sample save (its JSON text).
std::string sampleSaveBody();

/// The whole file: header line and body.
std::string sampleSaveFile();

/// Writes "sample_save.qzsave" into `savesDir` (created when missing).
void writeSampleSave(const std::filesystem::path& savesDir);

} // namespace qz::testkit
