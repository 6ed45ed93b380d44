#pragma once

#include <filesystem>
#include <string>

namespace qz::testkit {

/// The release key pair in qz-sign's form (release.key: the 32-byte seed,
/// then the 32-byte public key) of an openssl Ed25519 private key in PEM,
/// read through the openssl command. Throws std::runtime_error when openssl
/// fails.
std::string releaseKeyBytesFromPem(const std::filesystem::path& pem);

} // namespace qz::testkit
