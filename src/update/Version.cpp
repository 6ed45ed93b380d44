#include "update/Version.h"

#include "update/Error.h"

#include <string>

namespace qz::update {
namespace {

constexpr size_t kMaxParts = 4;
constexpr size_t kMaxDigits = 9; // nine digits always fit 32 bits

[[noreturn]] void malformed(std::string_view text) {
    throw Error("malformed version '" + std::string(text) + "'");
}

} // namespace

std::vector<uint32_t> parseVersion(std::string_view text) {
    std::vector<uint32_t> numbers;
    if (text.empty()) malformed(text);
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty() || part.size() > kMaxDigits || numbers.size() == kMaxParts) malformed(text);
        uint32_t value = 0;
        for (const char c : part) {
            if (c < '0' || c > '9') malformed(text);
            value = value * 10 + uint32_t(c - '0');
        }
        numbers.push_back(value);
        if (dot == std::string_view::npos) break;
        start = dot + 1; // a trailing "." leaves an empty last part
    }
    numbers.resize(kMaxParts, 0);
    return numbers;
}

int compareVersions(std::string_view a, std::string_view b) {
    const std::vector<uint32_t> x = parseVersion(a);
    const std::vector<uint32_t> y = parseVersion(b);
    for (size_t i = 0; i < kMaxParts; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

} // namespace qz::update
