#include "formats/ObjectList.h"

#include <cstdlib>
#include <vector>

namespace qz::formats {

namespace {

/// `line` without its trailing '\r' and space characters.
std::string_view stripTrailing(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    return line;
}

/// The id text read as strtoul reads base 10 (leading white space and a sign
/// accepted, stops at the first non-digit, 0 without digits), low 16 bits.
uint16_t parseId(std::string_view text) {
    const std::string terminated(text);
    return static_cast<uint16_t>(std::strtoul(terminated.c_str(), nullptr, 10));
}

/// ASCII lower case: only 'A'..'Z' change, as tolower does in the C locale.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

std::map<uint16_t, std::string> parseObjectList(std::string_view text) {
    std::map<uint16_t, std::string> objects;
    bool header = true;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line =
            stripTrailing(text.substr(start, (end == std::string_view::npos ? text.size() : end) - start));
        start = next;
        if (header) {
            header = false;
            continue;
        }
        const size_t comma = line.find(',');
        if (line.empty() || comma == std::string_view::npos) continue;
        objects[parseId(line.substr(0, comma))] = lowerAscii(line.substr(comma + 1));
    }
    return objects;
}

std::optional<std::map<uint16_t, std::string>> readObjectList(const vrx::BigfileSet& archives) {
    const std::optional<std::vector<uint8_t>> text = archives.read(kObjectListPath);
    if (!text) return std::nullopt;
    return parseObjectList(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

} // namespace qz::formats
