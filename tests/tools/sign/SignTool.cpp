#include "SignTool.h"

#include "support/install/ReleaseKeyPem.h"
#include "support/settings/SettingsFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace qz::tools::sign::test {

namespace fs = std::filesystem;

testkit::ProcessResult qzSign(const std::vector<std::string>& args, const std::vector<testkit::EnvChange>& env) {
    std::vector<std::string> argv = {QZ_SIGN_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return testkit::runProcess(argv, env);
}

testkit::ProcessResult qzSignWithKey(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {QZ_SIGN_TESTKEY_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return testkit::runProcess(argv);
}

std::string outputOf(const std::vector<std::string>& argv) {
    const testkit::ProcessResult result = testkit::runProcess(argv);
    if (result.exitCode != 0) throw std::runtime_error(argv.front() + " failed: " + result.err);
    return result.out;
}

std::string releaseKeyFromPem(const fs::path& pem, const fs::path& dir) {
    const std::string key = testkit::releaseKeyBytesFromPem(pem);
    fs::create_directories(dir);
    writeText(dir / "release.key", key);
    fs::permissions(dir / "release.key", fs::perms(0600));
    std::string hex;
    for (const unsigned char c : key.substr(32)) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return unsigned(info.st_mode & 07777);
}

void writeText(const fs::path& path, const std::string& text) { testkit::writeTextFile(path, text); }

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace qz::tools::sign::test
