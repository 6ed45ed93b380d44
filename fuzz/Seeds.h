#pragma once

#include <filesystem>

namespace qz::fuzzseeds {

/// Each writer fills `dir` (the folder of one fuzz target's seeds) with
/// small valid and near-valid inputs made by the test kit.
using SeedWriter = void (*)(const std::filesystem::path& dir);

} // namespace qz::fuzzseeds
