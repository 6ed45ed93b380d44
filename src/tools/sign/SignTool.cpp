#include "tools/sign/SignTool.h"

#include "tools/sign/CommandLine.h"
#include "tools/sign/KeyStore.h"
#include "tools/sign/ReleaseManifest.h"
#include "tools/sign/Signing.h"

#include <sodium.h>

#include <exception>
#include <optional>
#include <stdexcept>

namespace qz::tools::sign {
namespace {

void printUsage(std::ostream& err) {
    err << "usage:\n"
        << "  qz-sign keygen   [--dir D]           create release.key (secret, 0600) + release.pub.hex\n"
        << "  qz-sign pubkey   [--dir D]           print the public key (hex)\n"
        << "  qz-sign manifest --version V --base-url https://... [--channel C] [--min-version V]\n"
        << "                   [--changelog FILE] DIR > manifest.json\n"
        << "  qz-sign sign     [--dir D] MANIFEST  write MANIFEST.sig (64 raw bytes), then verify it\n"
        << "  qz-sign verify   [--pubkey HEX] MANIFEST [SIG]   default key: the one compiled in\n"
        << "default D: $XDG_CONFIG_HOME/quillmoor-signing\n";
}

/// The key directory: --dir, else the default one.
std::filesystem::path keyDirectory(const CommandLine& line) {
    if (line.keyDir) return *line.keyDir;
    if (std::optional<std::filesystem::path> dir = defaultKeyDirectory()) return *dir;
    throw std::runtime_error("no key directory: HOME is not set and the password database has no home directory "
                             "(give --dir)");
}

void run(const CommandLine& line, std::string_view compiledKey, std::ostream& out, std::ostream& err) {
    const std::vector<std::string>& p = line.positional;
    if (line.command == "keygen") {
        keygen(keyDirectory(line), out, err);
    } else if (line.command == "pubkey") {
        pubkey(keyDirectory(line), out);
    } else if (line.command == "manifest") {
        const std::string text =
            buildManifest(p[0], {line.version, line.channel, line.baseUrl, line.minVersion, line.changelog});
        out << text << std::flush;
    } else if (line.command == "sign") {
        signManifest(p[0], keyDirectory(line), compiledKey, err);
    } else {
        verifyManifest(p[0], p.size() == 2 ? std::optional<std::string>(p[1]) : std::nullopt, line.publicKey, compiledKey,
                       out);
    }
}

} // namespace

int runSignTool(const std::vector<std::string>& args, std::string_view compiledKey, std::ostream& out, std::ostream& err) {
    CommandLine line;
    try {
        if (sodium_init() < 0 || args.empty()) throw UsageError{};
        line = readCommandLine(args);
        checkCommandShape(line);
    } catch (const UsageError&) {
        printUsage(err);
        return 2;
    } catch (const MissingValue& e) {
        err << "qz-sign: " << e.what() << "\n";
        return 2;
    }
    try {
        run(line, compiledKey, out, err);
        return 0;
    } catch (const std::exception& e) {
        err << "qz-sign: " << e.what() << "\n";
        return 1;
    }
}

} // namespace qz::tools::sign
