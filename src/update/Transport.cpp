#include "update/Transport.h"

#include "update/Error.h"

namespace qz::update {

std::vector<char> fetchAll(const Transport& transport, const std::string& url, uint64_t cap) {
    std::vector<char> body;
    transport(url, 0, cap, [&](std::span<const char> piece) {
        if (piece.size() > cap - body.size()) throw Error(url + ": more than " + std::to_string(cap) + " bytes");
        body.insert(body.end(), piece.begin(), piece.end());
    });
    return body;
}

} // namespace qz::update
