#include "support/process/InstallProcess.h"

#include "support/archive/Archive.h"
#include "support/settings/SettingsFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qz::testkit {

ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<EnvChange>& env,
                         const std::optional<std::filesystem::path>& workingDir) {
    if (argv.empty()) throw std::runtime_error("testkit: no program to run");
    const TempDir capture;
    const std::filesystem::path outPath = capture / "stdout";
    const std::filesystem::path errPath = capture / "stderr";
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("testkit: fork failed");
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        for (const auto& [name, value] : env) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        if (workingDir && chdir(workingDir->c_str()) != 0) _exit(127);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("testkit: waitpid failed");
    ProcessResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const std::vector<uint8_t> out = readFile(outPath);
    const std::vector<uint8_t> err = readFile(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    return result;
}

namespace {

/// `argv` run by bash under a file-size limit of `kibibytes` after the shell
/// commands `setup`. The limit holds in the subshell that becomes the
/// program; its output streams are pipes to two cats outside it (bash's
/// ulimit -f counts KiB).
std::vector<std::string> underFileSizeLimit(const std::vector<std::string>& argv, unsigned kibibytes,
                                            const std::string& setup) {
    std::vector<std::string> wrapped = {
        "/bin/bash", "-c",
        "set -o pipefail; { (" + setup + "; ulimit -f " + std::to_string(kibibytes) +
            "; exec \"$0\" \"$@\") 2>&1 1>&3 3>&- | cat >&2; } 3>&1 | cat"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

} // namespace

std::vector<std::string> onAFullDisk(const std::vector<std::string>& argv, unsigned kibibytes) {
    return underFileSizeLimit(argv, kibibytes, "trap '' XFSZ");
}

std::vector<std::string> killedPastFileSize(const std::vector<std::string>& argv, unsigned kibibytes) {
    return underFileSizeLimit(argv, kibibytes, "trap - XFSZ; ulimit -c 0");
}

namespace {

/// Whether process `pid` has a handler for `signal` (its SigCgt mask).
bool catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigCgt:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u;
    return false;
}

} // namespace

ProcessResult signalWhenReady(const std::vector<std::string>& argv, const std::vector<EnvChange>& env,
                              const std::string& ready, int signal, double graceSeconds, double readySeconds) {
    if (argv.empty()) throw std::runtime_error("testkit: no program to run");
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("testkit: pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("testkit: fork failed");
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(errPipe[1], 2) < 0) _exit(127);
        for (const auto& [name, value] : env) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        // As from a terminal: the signal has its default action and is not
        // blocked, whatever this process inherited (a shell's background
        // job ignores SIGINT).
        ::signal(signal, SIG_DFL);
        sigset_t unblock;
        sigemptyset(&unblock);
        sigaddset(&unblock, signal);
        sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    ::close(errPipe[1]);
    using Clock = std::chrono::steady_clock;
    const auto after = [](double seconds) {
        return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    ProcessResult result;
    bool signalled = false;
    auto deadline = after(readySeconds);
    const auto send = [&] {
        ::kill(child, signal);
        signalled = true;
        deadline = after(graceSeconds);
    };
    bool killed = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            if (killed) break; // the pipe is held open by a descendant of the killed child
            ::kill(child, SIGKILL);
            killed = true;
            deadline = after(5.0);
            continue;
        }
        if (!signalled && ready.empty() && catches(child, signal)) send();
        pollfd wait{errPipe[0], POLLIN, 0};
        const int events = ::poll(&wait, 1, static_cast<int>(ready.empty() ? std::min<long long>(left, 50) : left));
        if (events < 0 && errno == EINTR) continue;
        if (events <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(errPipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.err.append(buffer, static_cast<std::size_t>(n));
        if (!signalled && !ready.empty() && result.err.find(ready) != std::string::npos) send();
    }
    ::close(errPipe[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("testkit: waitpid failed");
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

std::vector<std::string> warningLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        std::string lower(line);
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find("warning") != std::string::npos && !line.ends_with(" section(s) not used by the scene loader"))
            lines.emplace_back(line);
    }
    return lines;
}

std::vector<EnvChange> offscreenGlEnv() {
    return {{"SDL_VIDEODRIVER", "offscreen"}, {"MESA_GL_VERSION_OVERRIDE", "4.6"}, {"MESA_GLSL_VERSION_OVERRIDE", "460"}};
}

EnvChange childLeakCheckEnv(const std::filesystem::path& scratch, const char* suppressions, std::string_view options) {
    const std::filesystem::path file = scratch / "lsan.supp";
    if (!std::filesystem::exists(file)) writeTextFile(file, suppressions);
    std::string value = "intercept_tls_get_addr=0:suppressions=" + file.string();
    if (!options.empty()) value.append(":").append(options);
    return {"LSAN_OPTIONS", value};
}

} // namespace qz::testkit
