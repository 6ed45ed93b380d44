#include "support/process/InstallProcess.h"

#include "support/archive/Archive.h"
#include "support/settings/SettingsFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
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
    const std::vector<uint8_t> out = readFile(outPath);
    const std::vector<uint8_t> err = readFile(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    return result;
}

std::vector<EnvChange> offscreenGlEnv() {
    return {{"SDL_VIDEODRIVER", "offscreen"}, {"MESA_GL_VERSION_OVERRIDE", "4.6"}, {"MESA_GLSL_VERSION_OVERRIDE", "460"}};
}

EnvChange childLeakCheckEnv(const std::filesystem::path& scratch, const char* suppressions) {
    const std::filesystem::path file = scratch / "lsan.supp";
    if (!std::filesystem::exists(file)) writeTextFile(file, suppressions);
    return {"LSAN_OPTIONS", "intercept_tls_get_addr=0:suppressions=" + file.string()};
}

} // namespace qz::testkit
