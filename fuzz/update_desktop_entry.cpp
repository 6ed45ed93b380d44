// Fuzzes the rewrite of desktop entries: any text is left alone or
// rewritten; a rewritten entry has every line ended by a line feed and no
// Exec= or TryExec= line still starting the old AppImage; the renamed file
// name is computed without fault.
#include "update/DesktopEntries.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

const std::vector<std::string> kOld = {"/home/u/Apps/Quillmoor-0.47.0-x86_64.AppImage", "/opt/Quillmoor-0.47.0-x86_64.AppImage"};
const std::string kNew = "/home/u/Apps/Quillmoor-0.48.0-x86_64.AppImage";

bool startsOld(const std::string& line) {
    if (!line.starts_with("Exec=") && !line.starts_with("TryExec=")) return false;
    for (const std::string& old : kOld)
        for (size_t at = line.find(old); at != std::string::npos; at = line.find(old, at + 1)) {
            const size_t end = at + old.size();
            if (end == line.size() || line[end] == ' ' || line[end] == '\t' || line[end] == '"' || line[end] == '\'')
                return true;
        }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> rewritten = qz::update::rewriteDesktopEntry(input, kOld, kNew, "0.48.0");
    if (rewritten) {
        if (rewritten->empty() || rewritten->back() != '\n') __builtin_trap();
        size_t start = 0;
        while (start < rewritten->size()) {
            const size_t end = rewritten->find('\n', start);
            if (startsOld(rewritten->substr(start, end - start))) __builtin_trap();
            start = end + 1;
        }
    }
    const std::string name(input.substr(0, std::min<size_t>(input.size(), 255)));
    qz::update::renamedEntry(name, "quillmoor-0.47.0-x86_64", "Quillmoor-0.48.0-x86_64");
    return 0;
}
