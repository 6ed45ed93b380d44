#pragma once

#include "support/archive/Archive.h"
#include "support/scene/ModelFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qz::testkit {

/// The records of a synthetic game install before they are written: the base
/// archive and the update archive. Each area of the game data adds its files.
struct SampleInstall {
    std::vector<ArchiveRecord> bigfile; ///< bigfile.000 and its parts
    std::vector<ArchiveRecord> patch;   ///< patch.000; not written when empty
    /// Files beside the archives, by their path in the game directory
    /// ("Movies/intro.bik").
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
};

/// Archive names of the sample install's files, for the programs and tests
/// that read them back.
namespace sample {
inline constexpr const char* kObjectList = "\\cr8\\pc-w\\objectlist.txt";
inline constexpr const char* kCrate = "pc-w\\sample_crate.drm";
inline constexpr const char* kLamp = "pc-w\\sample_lamp.drm";
/// A textured, skinned, animated character model (object kRunnerId).
inline constexpr const char* kRunner = "pc-w\\sample_runner.drm";
inline constexpr const char* kGeneralBank = "pc-w\\generalbank.drm";
inline constexpr const char* kLocals = "pc-w\\local\\locals.bin";
inline constexpr const char* kTitleImage = "title";      ///< pc-w\image\title.raw
inline constexpr const char* kLoadingImage = "loading";  ///< in part 1 (bigfile.001)
inline constexpr unsigned kCrateId = 1;
inline constexpr unsigned kLampId = 2;
inline constexpr unsigned kRunnerId = 3;
inline constexpr uint32_t kRunnerModelId = 3001; ///< its render resource, driven by its chain
inline constexpr uint32_t kTitleWidth = 64;
inline constexpr uint32_t kTitleHeight = 36;
/// The English title string: index 0 of every language's table; the patch
/// archive replaces the English table with one whose string 0 is kPatchedTitle.
inline constexpr const char* kPatchedTitle = "Cairnrunner: Deepmarch (patched)";
} // namespace sample

/// The runner's section file before it is written: a render model of three
/// batches (two skinned over a four-segment chain through bone palettes, one
/// rigid), a DXT1 texture with mips and an A8R8G8B8 one, two materials
/// drawing with a shader library pair holding SM3 vertex and pixel programs,
/// two animation clips over the chain's bones, and the object section and
/// ObjectBase DTP that name the clips and the model DTP.
ModelFile sampleRunnerModel();

/// The whole sample install: objects (the runner model among them), the
/// general bank, localized text for every language, images (one of them in
/// the second archive part) and an update archive that overrides the English
/// text.
SampleInstall makeSampleInstall();

/// The archive names of the level units makeSampleInstall writes: the
/// sample unit and its neighbour, the tour's units, the water, sound and
/// bedroom units and the three cinematic units every World loads.
std::vector<std::string> sampleLevelUnits();

/// Writes `install` into `dir` (created when missing; files replaced, each
/// whole, through the atomic writer: a run killed at any moment leaves every
/// file old or new, and no bigfile.000 in a directory the install is new to
/// until the other files are in place).
/// Throws std::runtime_error "testkit: cannot write <path>" when a write
/// fails (a full disk), after removing every file and directory it made, so
/// that no part of an install is left beside what was there.
void writeInstall(const std::filesystem::path& dir, const SampleInstall& install);

/// The directory of makeSampleInstall() written once per process, on first
/// use, into a temporary directory removed when the program ends.
const std::filesystem::path& processSampleInstall();

} // namespace qz::testkit
