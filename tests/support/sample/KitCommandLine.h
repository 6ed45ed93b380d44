#pragma once

// The command line of the kit's programs: operands only, besides --help.
// A word that starts with '-' is an option; an option other than --help is
// refused rather than taken for a directory to write into.

#include <cstdio>
#include <optional>
#include <string_view>

namespace qz::testkit {

/// What a kit program accepts on its command line.
struct KitUsage {
    std::string_view program;  ///< the program's name, as it prefixes its messages
    std::string_view operands; ///< the operands' synopsis, e.g. "DIR [SAVES]"
    int minOperands = 0;       ///< operands the program needs
    int maxOperands = 0;       ///< operands the program takes at most
    std::string_view help;     ///< what --help prints after the usage line (lines ending in '\n')
};

/// The end of a kit program: `status` when what it wrote to the standard
/// output arrived; otherwise (a full disk, a closed pipe) writes
/// "<program>: cannot write the standard output" to the standard error and
/// returns 1.
inline int finishKitOutput(int status, std::string_view program) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "%.*s: cannot write the standard output\n", int(program.size()), program.data());
    return 1;
}

/// Checks `argv` against `usage`. Returns the exit status when the program
/// ends here: 0 after --help (the usage line and the help on standard
/// output), 2 after an unknown option or a wrong number of operands (one
/// line naming the option, if any, and the usage line on standard error).
/// Returns nothing when argv[1] .. argv[argc - 1] are the operands to use.
inline std::optional<int> checkKitCommandLine(int argc, char** argv, const KitUsage& usage) {
    const auto usageLine = [&](std::FILE* to) {
        std::fprintf(to, "usage: %.*s %.*s\n", int(usage.program.size()), usage.program.data(),
                     int(usage.operands.size()), usage.operands.data());
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word.empty() || word[0] != '-') continue;
        if (word == "--help") {
            usageLine(stdout);
            std::fprintf(stdout, "%.*s", int(usage.help.size()), usage.help.data());
            return finishKitOutput(0, usage.program);
        }
        std::fprintf(stderr, "%.*s: unknown option %s\n", int(usage.program.size()), usage.program.data(), argv[i]);
        usageLine(stderr);
        return 2;
    }
    const int operands = argc - 1;
    if (operands < usage.minOperands || operands > usage.maxOperands) {
        usageLine(stderr);
        return 2;
    }
    return std::nullopt;
}

} // namespace qz::testkit
