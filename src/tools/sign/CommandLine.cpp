#include "tools/sign/CommandLine.h"

namespace qz::tools::sign {
namespace {

/// The member an option with a value sets (other than --dir), or nullptr.
std::string* valueOf(CommandLine& line, const std::string& arg) {
    if (arg == "--pubkey") return &line.publicKey;
    if (arg == "--version") return &line.version;
    if (arg == "--channel") return &line.channel;
    if (arg == "--base-url") return &line.baseUrl;
    if (arg == "--min-version") return &line.minVersion;
    if (arg == "--changelog") return &line.changelog;
    return nullptr;
}

} // namespace

CommandLine readCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    line.command = args.at(0);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string* value = valueOf(line, arg);
        if (value != nullptr || arg == "--dir") {
            // The value is the next argument, whatever it looks like.
            if (i + 1 == args.size()) throw MissingValue("missing value for " + arg);
            if (value != nullptr) *value = args[++i];
            else line.keyDir = args[++i];
        } else if (arg.size() >= 2 && arg.starts_with("--")) {
            throw UsageError{};
        } else {
            line.positional.push_back(arg);
        }
    }
    return line;
}

void checkCommandShape(const CommandLine& line) {
    const size_t n = line.positional.size();
    if (line.command == "keygen" || line.command == "pubkey") return;
    if (line.command == "manifest" && n == 1 && !line.version.empty() && !line.baseUrl.empty()) return;
    if (line.command == "sign" && n == 1) return;
    if (line.command == "verify" && (n == 1 || n == 2)) return;
    throw UsageError{};
}

} // namespace qz::tools::sign
