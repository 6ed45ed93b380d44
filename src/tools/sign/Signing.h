#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace qz::tools::sign {

/// The sign command: checks `manifest` with the updater's parser (a manifest
/// that fails is not signed and no key is read), signs its exact bytes with
/// the key directory's secret key, verifies the new signature against the
/// key's public half ("self-verify failed" before anything is written) and
/// writes the 64 bytes to `<manifest>.sig` (mode 0644, never through a
/// symbolic link). Prints "qz-sign: wrote <manifest>.sig (key <hex>)" on
/// `err`, and a warning line when the key is not `compiledKey`.
void signManifest(const std::string& manifest, const std::filesystem::path& keyDir, std::string_view compiledKey,
                  std::ostream& err);

/// The verify command: the key is `publicKeyText` when not empty, else
/// `compiledKey` ("no public key (none compiled in and no valid --pubkey)"
/// when that gives none); the signature file is `signature` or
/// `<manifest>.sig`. Checks size ("manifest too large"), then the signature
/// ("manifest signature verification failed"), then the manifest's rules, as
/// the updater does, and prints "OK: version <v>, channel <c>, <n> files" on
/// `out`.
void verifyManifest(const std::string& manifest, const std::optional<std::string>& signature,
                    const std::string& publicKeyText, std::string_view compiledKey, std::ostream& out);

} // namespace qz::tools::sign
