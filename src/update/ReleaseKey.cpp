#include "update/ReleaseKey.h"

#include <sodium.h>

namespace qz::update {
namespace {

int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isTrailingSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

std::optional<PublicKey> parseHexKey(std::string_view text) {
    while (!text.empty() && isTrailingSpace(text.back())) text.remove_suffix(1);
    PublicKey key{};
    if (text.size() != key.size() * 2) return std::nullopt;
    for (size_t i = 0; i < key.size(); ++i) {
        const int high = nibble(text[2 * i]);
        const int low = nibble(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        key[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return key;
}

std::string hexOf(const PublicKey& key) {
    char text[sizeof(PublicKey) * 2 + 1];
    sodium_bin2hex(text, sizeof text, key.data(), key.size());
    return text;
}

} // namespace qz::update
