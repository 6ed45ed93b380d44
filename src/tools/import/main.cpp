// qz-import: describes a game install as a manifest (scan), compares two
// manifests (diff) and copies one archive entry out of an install
// (extract). This file only reads the command line and dispatches.
#include "base/OptionValue.h"
#include "base/StandardOutput.h"
#include "importer/ImportCommands.h"
#include "importer/Manifest.h"
#include "importer/ScanOptions.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qz::importer::ScanOptions;

/// Highest thread count taken from -j; larger values are lowered to it.
constexpr uint32_t kMaxThreads = 256;

/// The command line as read.
struct CommandLine {
    std::string command;
    std::vector<std::string> positional;
    std::filesystem::path output; ///< empty: none given
    ScanOptions options;
    std::optional<uint32_t> specMask;
    bool raw = false;
};

/// Thrown for a command line that only the usage text answers.
struct UsageError {};

void printUsage() {
    std::cerr << qz::importer::kToolName << " " << qz::importer::kToolVersion << "\n"
              << "usage:\n"
              << "  qz-import scan <gameDir> [-o manifest.json] [--deep] [--no-hash] [--names list.txt]... [-j N]\n"
              << "  qz-import diff <a.json> <b.json>\n"
              << "  qz-import extract <gameDir> <name|0xHASH> -o <file> [--spec 0xMASK] [--raw]\n";
}

/// The value of the option at `index`, advancing `index` to it.
std::string nextArg(size_t& index, const std::vector<std::string>& args) {
    if (index + 1 >= args.size()) throw std::runtime_error(args[index] + " needs a value");
    return args[++index];
}

CommandLine readCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    line.command = args.front();
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-o") {
            line.output = nextArg(i, args);
        } else if (arg == "--deep") {
            line.options.deep = true;
        } else if (arg == "--no-hash") {
            line.options.hashFiles = false;
        } else if (arg == "--names") {
            line.options.nameLists.emplace_back(nextArg(i, args));
        } else if (arg == "-j") {
            line.options.threads = std::min(qz::readUnsigned32(nextArg(i, args), 10), kMaxThreads);
        } else if (arg == "--spec") {
            line.specMask = qz::readUnsigned32(nextArg(i, args), 16);
        } else if (arg == "--raw") {
            line.raw = true;
        } else if (arg.starts_with("-")) {
            throw UsageError{};
        } else {
            line.positional.push_back(arg);
        }
    }
    return line;
}

int dispatch(const CommandLine& line) {
    const std::vector<std::string>& p = line.positional;
    if (line.command == "scan" && p.size() == 1)
        return qz::importer::runScanCommand(p[0], line.output, line.options, std::cerr);
    if (line.command == "diff" && p.size() == 2) return qz::importer::runDiffCommand(p[0], p[1], std::cout);
    if (line.command == "extract" && p.size() == 2 && !line.output.empty())
        return qz::importer::runExtractCommand(p[0], p[1], line.output, line.specMask, line.raw, std::cerr);
    throw UsageError{};
}

int run(const std::vector<std::string>& args) {
    try {
        if (args.empty()) throw UsageError{};
        return dispatch(readCommandLine(args));
    } catch (const UsageError&) {
        printUsage();
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "qz-import: " << e.what() << "\n";
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qz::finishStandardOutput(run(args), "qz-import", std::cout, std::cerr);
}
