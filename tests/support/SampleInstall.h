#pragma once

#include "support/Archive.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qz::testkit {

/// The records of a synthetic game install before they are written: the base
/// archive and the update archive. Each area of the game data adds its files.
struct SampleInstall {
    std::vector<ArchiveRecord> bigfile; ///< bigfile.000 and its parts
    std::vector<ArchiveRecord> patch;   ///< patch.000; not written when empty
};

/// Archive names of the sample install's files, for the programs and tests
/// that read them back.
namespace sample {
inline constexpr const char* kObjectList = "\\cr8\\pc-w\\objectlist.txt";
inline constexpr const char* kCrate = "pc-w\\sample_crate.drm";
inline constexpr const char* kLamp = "pc-w\\sample_lamp.drm";
inline constexpr const char* kGeneralBank = "pc-w\\generalbank.drm";
inline constexpr const char* kLocals = "pc-w\\local\\locals.bin";
inline constexpr const char* kTitleImage = "title";      ///< pc-w\image\title.raw
inline constexpr const char* kLoadingImage = "loading";  ///< in part 1 (bigfile.001)
inline constexpr unsigned kCrateId = 1;
inline constexpr unsigned kLampId = 2;
inline constexpr uint32_t kTitleWidth = 64;
inline constexpr uint32_t kTitleHeight = 36;
/// The English title string: index 0 of every language's table; the patch
/// archive replaces the English table with one whose string 0 is kPatchedTitle.
inline constexpr const char* kPatchedTitle = "Cairnrunner: Deepmarch (patched)";
} // namespace sample

/// The whole sample install: objects, the general bank, localized text for
/// every language, images (one of them in the second archive part) and an
/// update archive that overrides the English text.
SampleInstall makeSampleInstall();

/// Writes `install` into `dir` (created when missing; files replaced).
void writeInstall(const std::filesystem::path& dir, const SampleInstall& install);

} // namespace qz::testkit
