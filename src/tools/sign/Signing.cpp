#include "tools/sign/Signing.h"

#include "tools/sign/KeyStore.h"
#include "update/DurableFile.h"
#include "update/Error.h"
#include "update/Manifest.h"
#include "update/ReleaseKey.h"
#include "update/Sodium.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace qz::tools::sign {
namespace {

std::string_view textOf(const std::vector<char>& bytes) { return {bytes.data(), bytes.size()}; }

const unsigned char* bytePointer(const std::vector<char>& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

} // namespace

void signManifest(const std::string& manifest, const std::filesystem::path& keyDir, std::string_view compiledKey,
                  std::ostream& err) {
    const std::vector<char> bytes = update::readFile(manifest);
    update::parseManifest(textOf(bytes));
    SecretKey secret;
    loadSecretKey(keyDir, secret);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, bytePointer(bytes), bytes.size(), secret.data());
    const update::PublicKey publicKey = publicKeyOf(secret);
    secret.wipe();
    update::ensureSodium();
    if (crypto_sign_verify_detached(signature, bytePointer(bytes), bytes.size(), publicKey.data()) != 0)
        throw std::runtime_error("self-verify failed");
    writeFileWithMode(manifest + ".sig", signature, 0644, Existing::replace);
    err << "qz-sign: wrote " << manifest << ".sig (key " << update::hexOf(publicKey) << ")\n";
    const std::optional<update::PublicKey> releaseKey = update::parseHexKey(compiledKey);
    if (!releaseKey || *releaseKey != publicKey)
        err << "qz-sign: WARNING: this key is not the release key compiled into this build\n";
}

void verifyManifest(const std::string& manifest, const std::optional<std::string>& signature,
                    const std::string& publicKeyText, std::string_view compiledKey, std::ostream& out) {
    const std::optional<update::PublicKey> key =
        update::parseHexKey(publicKeyText.empty() ? compiledKey : std::string_view(publicKeyText));
    if (!key) throw std::runtime_error("no public key (none compiled in and no valid --pubkey)");
    const std::vector<char> bytes = update::readFile(manifest);
    const std::vector<char> sig = update::readFile(signature.value_or(manifest + ".sig"));
    if (bytes.size() > update::kMaxManifestBytes) throw update::Error("manifest too large");
    update::ensureSodium();
    if (sig.size() != crypto_sign_BYTES ||
        crypto_sign_verify_detached(bytePointer(sig), bytePointer(bytes), bytes.size(), key->data()) != 0)
        throw update::Error("manifest signature verification failed");
    const update::Manifest parsed = update::parseManifest(textOf(bytes));
    out << "OK: version " << parsed.version << ", channel " << parsed.channel << ", " << parsed.files.size() << " files\n";
}

} // namespace qz::tools::sign
