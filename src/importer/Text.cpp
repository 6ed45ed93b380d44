#include "importer/Text.h"

#include <cstdio>
#include <ctime>

namespace qz::importer {

std::string hex32(uint32_t value) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

std::string hexBytes(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0F]);
    }
    return text;
}

std::string toLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
    return text;
}

std::string utcTimestamp(uint32_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm broken{};
    gmtime_r(&time, &broken);
    char text[32];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &broken);
    return std::string(text, length);
}

std::vector<std::string> splitLines(std::span<const uint8_t> bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t b : bytes) {
        if (b == '\r' || b == '\n') {
            if (!line.empty()) lines.push_back(std::move(line));
            line.clear();
        } else {
            line.push_back(char(b));
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> splitNul(std::span<const uint8_t> bytes) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != 0) continue;
        if (i > start) pieces.emplace_back(reinterpret_cast<const char*>(bytes.data() + start), i - start);
        start = i + 1;
    }
    return pieces;
}

bool isWithin(const std::filesystem::path& path, const std::filesystem::path& directory) {
    namespace fs = std::filesystem;
    const fs::path inner = fs::weakly_canonical(fs::absolute(path));
    const fs::path outer = fs::weakly_canonical(fs::absolute(directory));
    auto p = inner.begin();
    auto d = outer.begin();
    while (p != inner.end() && d != outer.end() && *p == *d) {
        ++p;
        ++d;
    }
    if (d == outer.end()) return true;
    // A directory written with a trailing separator ends in one empty component.
    return d->empty() && std::next(d) == outer.end();
}

} // namespace qz::importer
