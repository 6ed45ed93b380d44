#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::testkit {

/// What a finished child process left.
struct ProcessResult {
    int exitCode = -1; ///< the exit status; -1 when it did not exit normally
    int signal = 0;    ///< the signal that ended it; 0 when it exited
    std::string out;   ///< everything written to its standard output
    std::string err;   ///< everything written to its standard error
};

/// An environment change for the child: set the variable to the value, or
/// unset it when there is none.
using EnvChange = std::pair<std::string, std::optional<std::string>>;

/// Runs `argv` (argv[0] looked up in PATH) with no standard input, waits
/// for it and returns its exit code and output. Throws std::runtime_error
/// when it cannot be started.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<EnvChange>& env = {},
                         const std::optional<std::filesystem::path>& workingDir = std::nullopt);

/// `argv` (argv[0] a path) run as on a full disk, for runProcess: under a
/// file-size limit of `kibibytes` with SIGXFSZ ignored, so that its writes
/// to regular files fail (EFBIG) past that size, while its standard output
/// and error reach the caller through pipes, beyond the limit. The exit
/// status is the program's.
std::vector<std::string> onAFullDisk(const std::vector<std::string>& argv, unsigned kibibytes = 0);

/// `argv` (argv[0] a path) killed mid-write, for runProcess: under a
/// file-size limit of `kibibytes` with SIGXFSZ left to end it (and no core
/// file), so that the write that would pass the limit kills the program
/// there, at that byte of that file: a kill at a chosen point of its output
/// instead of at a chosen time. Its output streams reach the caller through
/// pipes, beyond the limit; the exit status is 128 + SIGXFSZ when it was
/// killed so.
std::vector<std::string> killedPastFileSize(const std::vector<std::string>& argv, unsigned kibibytes);

/// Starts `argv` (argv[0] a path) with `env`, reads its standard error
/// until it holds `ready` (when empty: until the child catches `signal`, as
/// /proc tells), then sends it `signal` and
/// waits for it to end. A child that has not ended `graceSeconds` after the
/// signal, or that never writes `ready` within `readySeconds`, is killed
/// with SIGKILL (its `signal` says so). Its standard output is discarded.
ProcessResult signalWhenReady(const std::vector<std::string>& argv, const std::vector<EnvChange>& env,
                              const std::string& ready, int signal, double graceSeconds = 60.0,
                              double readySeconds = 300.0);

/// The environment of a child that opens OpenGL 4.6 windows on Mesa without
/// a display: SDL's offscreen video driver and Mesa's version overrides.
std::vector<EnvChange> offscreenGlEnv();

/// The lines of a program's output `text` that say "warning" (in any case),
/// but the scene loader's report of the sections a file carries for other
/// readers (lines ending " section(s) not used by the scene loader"), which
/// every unit and object file has: the warnings a run of the sample install
/// must not print.
std::vector<std::string> warningLines(std::string_view text);

/// LSAN_OPTIONS for a child built with the leak checker: the suppressions
/// `suppressions` (the test program's own list, so that the drivers' own
/// allocations are not reported), written once to "lsan.supp" in `scratch`,
/// then `options` (more "name=value" flags separated by ':', if any).
EnvChange childLeakCheckEnv(const std::filesystem::path& scratch, const char* suppressions,
                            std::string_view options = {});

} // namespace qz::testkit
