#include "update/Options.h"

#include "update/Error.h"
#include "update/InstallRoot.h"
#include "update/Sodium.h"
#include "update/Version.h"

#include <sodium.h>

#include <cstdlib>
#include <string_view>

namespace qz::update {
namespace {

bool disabledByEnvironment() {
    const char* value = std::getenv("QZ_DISABLE_UPDATES");
    return value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
}

bool signatureValid(const std::vector<char>& manifest, const std::vector<char>& signature, const PublicKey& key) {
    return signature.size() == kSignatureBytes &&
           crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(manifest.data()), manifest.size(),
                                       key.data()) == 0;
}

} // namespace

CheckResult checkSigned(const Options& options, std::vector<char>& manifestBytes, std::vector<char>& signatureBytes) {
    CheckResult result;
    if (!options.enabled || disabledByEnvironment()) return result;
    if (!options.transport) throw Error("no transport");
    requireHttps(options.manifestUrl);
    if (options.log) options.log("fetching " + options.manifestUrl);
    manifestBytes = fetchAll(options.transport, options.manifestUrl, kMaxManifestBytes);
    signatureBytes = fetchAll(options.transport, options.manifestUrl + ".sig", kSignatureBytes);
    ensureSodium();
    if (!signatureValid(manifestBytes, signatureBytes, options.publicKey))
        throw Error("manifest signature verification failed");

    Manifest manifest = parseManifest(std::string_view(manifestBytes.data(), manifestBytes.size()));
    result.version = std::move(manifest.version);
    result.channel = std::move(manifest.channel);
    result.changelog = std::move(manifest.changelog);
    result.minVersion = std::move(manifest.minVersion);
    result.files = std::move(manifest.files);
    if (result.channel != options.channel)
        throw Error("manifest channel '" + result.channel + "' != configured '" + options.channel + "'");

    const std::optional<std::string> installed =
        options.appImage.empty() ? installedVersion(options.installRoot) : std::optional<std::string>(options.ownVersion);
    result.state = 2;
    if (!installed) return result;
    result.installed = installed;
    const int order = compareVersions(result.version, *installed);
    if (order < 0) throw Error("rollback refused: offered " + result.version + " is older than installed " + *installed);
    if (order == 0) {
        result.state = 1;
        return result;
    }
    if (!result.minVersion.empty() && compareVersions(*installed, result.minVersion) < 0)
        throw Error("installed " + *installed + " is below min_version " + result.minVersion + "; reinstall manually");
    return result;
}

CheckResult check(const Options& options) {
    std::vector<char> manifestBytes;
    std::vector<char> signatureBytes;
    return checkSigned(options, manifestBytes, signatureBytes);
}

} // namespace qz::update
