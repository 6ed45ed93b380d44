#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qz::tools::asset {

/// The asset tool's command line after one left-to-right pass.
struct CommandLine {
    /// Every argument that is not an option, in order: the command word, the
    /// game directory, the DRM path, then the command's further arguments.
    std::vector<std::string> positional;
    std::string output;         ///< `-o`; empty when not given
    std::string view = "front"; ///< `--view`
    int32_t size = 1024;        ///< `--size`, image width and height in pixels (`render` takes 0..16384)
    bool textured = false;      ///< `--textured` or `--textures`
    bool deps = false;          ///< `--deps`
    bool level = false;         ///< `--level`
};

/// Reads the arguments after the program name. Options are recognised
/// anywhere and a later one overrides an earlier one; `-o`, `--view` and
/// `--size` take the next argument, and in the last place they are
/// positional arguments. Throws std::invalid_argument or std::out_of_range
/// ("stoi") for a `--size` value that is not a decimal number or does not
/// fit.
CommandLine parseCommandLine(const std::vector<std::string>& args);

/// The usage text, eleven lines each ended by a line feed.
extern const char* const kUsageText;

} // namespace qz::tools::asset
