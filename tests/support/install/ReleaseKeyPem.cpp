#include "support/install/ReleaseKeyPem.h"

#include "support/process/InstallProcess.h"

#include <stdexcept>

namespace qz::testkit {
namespace {

std::string opensslDer(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"openssl", "pkey"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult result = runProcess(argv);
    if (result.exitCode != 0 || result.out.size() < 32) throw std::runtime_error("testkit: openssl pkey failed: " + result.err);
    return result.out;
}

} // namespace

std::string releaseKeyBytesFromPem(const std::filesystem::path& pem) {
    // The DER forms end with the 32-byte seed and the 32-byte public key.
    const std::string secret = opensslDer({"-in", pem.string(), "-outform", "DER"});
    const std::string pub = opensslDer({"-in", pem.string(), "-pubout", "-outform", "DER"});
    return secret.substr(secret.size() - 32) + pub.substr(pub.size() - 32);
}

} // namespace qz::testkit
