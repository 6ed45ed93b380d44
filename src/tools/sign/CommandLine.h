#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::tools::sign {

/// The qz-sign command line, read before any command runs.
struct CommandLine {
    std::string command;                   ///< the first argument
    std::optional<std::string> keyDir;     ///< --dir D; none: the default key directory
    std::string publicKey;                 ///< --pubkey HEX
    std::string version;                   ///< --version V
    std::string channel = "stable";        ///< --channel C
    std::string baseUrl;                   ///< --base-url URL
    std::string minVersion;                ///< --min-version M
    std::string changelog;                 ///< --changelog FILE
    std::vector<std::string> positional;   ///< every other argument, in order
};

/// A command line that only the usage text answers (exit code 2).
struct UsageError {};

/// An option given as the last argument, without its value (exit code 2,
/// its message but no usage text).
class MissingValue : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads `args` (the arguments after the program name, at least one): the
/// command word, then options with their values (the last of a repeated
/// option wins) and positional arguments in any order. Throws MissingValue
/// "missing value for <option>", or UsageError for an unknown "--" option.
CommandLine readCommandLine(const std::vector<std::string>& args);

/// Throws UsageError unless the command word is known and its positional
/// arguments and required options are as it needs them.
void checkCommandShape(const CommandLine& line);

} // namespace qz::tools::sign
