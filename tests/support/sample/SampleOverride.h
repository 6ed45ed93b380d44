#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qz::testkit {

/// The bytes of the sample install's base-archive file `name` ("pc-w\...");
/// std::out_of_range when the install has no such file. Made once per process.
const std::vector<uint8_t>& sampleFile(const std::string& name);

/// Makes `dir` a game directory of the sample install whose file `name` reads
/// as `bytes`: every entry of processSampleInstall() but its
/// update archive is linked and its update archive is written again with
/// `bytes` under `name` beside its own records (an update record wins over
/// the base archive's). Called again on the same `dir`, only the update
/// archive is rewritten.
void overrideSampleFile(const std::filesystem::path& dir, const std::string& name, std::vector<uint8_t> bytes);

} // namespace qz::testkit
