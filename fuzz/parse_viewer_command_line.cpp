// Fuzzes the viewer's command line: the input is an argument vector, the
// arguments separated by NUL bytes. Every input is either accepted, giving
// a record that passes the parser's own checks with its graphics resolved,
// or rejected after one message line (none only for -h / --help; more
// lines only when it quotes an argument holding a line break),
// on which the program prints its usage and exits with status 2. A value
// after "--config" is replaced by one of two scratch settings files (one
// valid, one not), so that the input never names a file of the machine.
#include "settings/ResolveGraphics.h"
#include "viewer/ViewerCommandLine.h"

#include "support/process/ArgVector.h"
#include "support/archive/Archive.h"
#include "support/settings/SettingsFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// A private directory holding the two settings files; removed at exit.
struct Scratch {
    qz::testkit::TempDir dir;
    Scratch() {
        qz::testkit::writeTextFile(dir / "good.json",
                                   R"({"game_dir": "/g", "drm": "pc-w\\x.drm", "width": 800, "graphics": {"msaa": 2}})");
        qz::testkit::writeTextFile(dir / "bad.json", R"({"width": 0})");
    }
    std::string path(const char* name) const { return (dir / name).string(); }
};

/// The arguments after the program name.
std::vector<std::string> arguments(const uint8_t* data, size_t size, const Scratch& scratch) {
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(char(data[i]));
        }
    }
    args.push_back(std::move(current));
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--config") args[i + 1] = scratch.path(args[i + 1].size() % 2 ? "good.json" : "bad.json");
    return args;
}

bool isHelp(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == "-h" || a == "--help") return true;
    return false;
}

bool anyLineBreak(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a.find('\n') != std::string::npos) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Scratch scratch;
    const std::vector<std::string> args = arguments(data, size, scratch);
    qz::testkit::ArgVector argv("qz-viewer", args);

    // The parser's messages go to a memory stream instead of the error
    // stream (the sanitizers report through the file descriptor).
    char* text = nullptr;
    size_t length = 0;
    FILE* messages = open_memstream(&text, &length);
    if (!messages) std::abort();
    FILE* const standardError = stderr;
    stderr = messages;
    qz::viewer::ViewerOptions o;
    const bool ok = qz::viewer::parseViewerCommandLine(argv.argc(), argv.argv(), o);
    stderr = standardError;
    std::fclose(messages);
    const std::string_view written(text, length);

    if (ok) {
        if (!written.empty()) __builtin_trap();
        if (o.width < 1 || o.height < 1 || !(o.fov > 1.0f && o.fov < 179.0f) || o.frames < 0) __builtin_trap();
        if (o.renderer != "auto" && o.renderer != "opengl" && o.renderer != "vulkan") __builtin_trap();
        if (!o.screenshot.empty() && o.frames < 1) __builtin_trap();
        if (!(o.resolved == qz::app::resolveGraphics(o.graphics))) __builtin_trap();
    } else if (written.empty()) {
        if (!isHelp(args)) __builtin_trap(); // only help is silent
    } else {
        // One line, unless it quotes an argument holding a line break.
        if (written.back() != '\n') __builtin_trap();
        if (written.find('\n') != written.size() - 1 && !anyLineBreak(args)) __builtin_trap();
    }
    std::free(text);
    return 0;
}
