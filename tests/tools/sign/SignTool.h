#pragma once

// Running qz-sign as a program in the tests, and the key conversions of its
// independent references (the openssl command, python3-cryptography).

#include "support/process/InstallProcess.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qz::tools::sign::test {

/// Runs the qz-sign program built without a compiled-in release key.
testkit::ProcessResult qzSign(const std::vector<std::string>& args, const std::vector<testkit::EnvChange>& env = {});

/// Runs the test build of qz-sign whose compiled-in key is the test release
/// key (QZ_TEST_RELEASE_KEY_PEM).
testkit::ProcessResult qzSignWithKey(const std::vector<std::string>& args);

/// Writes `dir`/release.key from an openssl Ed25519 private key (PEM): its
/// 32-byte seed, then its 32-byte public key. Returns the public key as hex.
std::string releaseKeyFromPem(const std::filesystem::path& pem, const std::filesystem::path& dir);

/// The standard output of a command that must succeed.
std::string outputOf(const std::vector<std::string>& argv);

/// The permission bits of `path`.
unsigned modeOf(const std::filesystem::path& path);

void writeText(const std::filesystem::path& path, const std::string& text);
std::string readText(const std::filesystem::path& path);

} // namespace qz::tools::sign::test
