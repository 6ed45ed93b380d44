#include "save/SaveFile.h"

#include "save/BoundedJson.h"
#include "save/SaveBody.h"
#include "save/SaveError.h"

#include <zlib.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <locale>
#include <optional>
#include <sstream>

namespace qz::save {
namespace {

constexpr std::string_view kMagic = "QZSAVE";

unsigned long crc32Of(std::string_view bytes) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (!bytes.empty()) {
        const auto chunk = uInt(std::min<std::size_t>(bytes.size(), 1u << 30));
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), chunk);
        bytes.remove_prefix(chunk);
    }
    return crc;
}

struct Header {
    int version = 0;
    std::string checksum; ///< as written; read with strtoul base 16
    std::uint64_t size = 0;
};

/// The header tokens; none when a token cannot be read or the magic is not
/// "QZSAVE". Tokens after the fourth are ignored.
std::optional<Header> readHeader(std::string_view text) {
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    std::string magic;
    Header header;
    if (!(in >> magic >> header.version >> header.checksum >> header.size) || magic != kMagic) return std::nullopt;
    return header;
}

/// Versions 1 and 2 in the layout of version 3.
void upgradeBody(nlohmann::json& body, int version) {
    if (version == 1) {
        const auto it = body.find("checkpoint");
        if (it != body.end() && it->is_number_integer())
            *it = nlohmann::json{{"unit", body.at("unit")}, {"id", *it}};
    }
    // A snapshot of an older layout is never used.
    if (version < 3) body["checkpointSave"] = nullptr;
}

SaveRecord parseBody(std::string_view text, int version) {
    try {
        nlohmann::json body = parseBoundedJson(text);
        if (!body.is_object()) throw SaveError("body is not a JSON object");
        upgradeBody(body, version);
        return parseSaveBody(body);
    } catch (const SaveError&) {
        throw;
    } catch (const nlohmann::json::exception& e) {
        throw SaveError(std::string("bad save data: ") + e.what());
    }
}

} // namespace

std::string saveFileBytes(std::string_view body) {
    char header[96];
    const int length = std::snprintf(header, sizeof header, "%.*s %d %08lx %zu\n", int(kMagic.size()), kMagic.data(),
                                     kSaveVersion, crc32Of(body), body.size());
    std::string file(header, std::size_t(length));
    file += body;
    return file;
}

SaveRecord parseSaveBytes(std::string_view bytes) {
    const std::size_t lineEnd = bytes.find('\n');
    if (lineEnd == std::string_view::npos || lineEnd > kMaxSaveHeader) throw SaveError("no save header");
    const std::optional<Header> header = readHeader(bytes.substr(0, lineEnd));
    if (!header) throw SaveError("not an Quillmoor save");
    if (header->version < 1 || header->version > kSaveVersion)
        throw SaveError("unsupported save version " + std::to_string(header->version));
    const std::string_view body = bytes.substr(lineEnd + 1);
    if (body.size() != header->size)
        throw SaveError("body is " + std::to_string(body.size()) + " bytes, header says " +
                        std::to_string(header->size) + " (truncated?)");
    if (crc32Of(body) != std::strtoul(header->checksum.c_str(), nullptr, 16))
        throw SaveError("checksum mismatch (corrupt save)");
    return parseBody(body, header->version);
}

SaveRecord parseSaveFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SaveError("cannot open " + path.string());
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw SaveError("cannot open " + path.string());
    return parseSaveBytes(bytes);
}

SaveRecord readSaveWithBackup(const std::filesystem::path& path, bool* fromBackup) {
    if (fromBackup) *fromBackup = false;
    std::string first;
    try {
        return parseSaveFile(path);
    } catch (const SaveError& e) {
        first = e.what();
    }
    std::filesystem::path backup = path;
    backup += ".bak";
    try {
        SaveRecord record = parseSaveFile(backup);
        if (fromBackup) *fromBackup = true;
        return record;
    } catch (const SaveError& e) {
        throw SaveError(first + "; backup: " + e.what());
    }
}

} // namespace qz::save
