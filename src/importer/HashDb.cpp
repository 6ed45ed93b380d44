#include "importer/HashDb.h"

#include "importer/FileKind.h"
#include "importer/Text.h"
#include "vrx/ByteView.h"

#include <zlib.h>

#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <stdexcept>

namespace qz::importer {
namespace {

constexpr uint32_t kEndSignature = 0x06054B50u;
constexpr uint32_t kCentralSignature = 0x02014B50u;
constexpr uint32_t kLocalSignature = 0x04034B50u;
constexpr uint64_t kEndBytes = 22;
constexpr uint64_t kCentralBytes = 46;
constexpr uint64_t kLocalBytes = 30;
constexpr uint64_t kPathBytes = 1024;
constexpr uint64_t kDigestBytes = 32;

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

uint32_t u32(std::span<const uint8_t> bytes, uint64_t at) { return vrx::loadU32(bytes.data() + at); }
uint16_t u16(std::span<const uint8_t> bytes, uint64_t at) { return vrx::loadU16(bytes.data() + at); }

std::vector<uint8_t> inflateRaw(std::span<const uint8_t> input, uint64_t outputSize) {
    std::vector<uint8_t> output(outputSize, 0);
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) fail("zip: inflateInit failed");
    uint8_t none = 0;
    stream.next_in = const_cast<Bytef*>(input.empty() ? &none : input.data());
    stream.avail_in = uInt(input.size());
    stream.next_out = output.empty() ? &none : output.data();
    stream.avail_out = uInt(output.size());
    const int status = inflate(&stream, Z_FINISH);
    const uint64_t produced = stream.total_out;
    inflateEnd(&stream);
    if (status != Z_STREAM_END || produced != outputSize) fail("zip: inflate failed");
    return output;
}

/// The first member of the zip file `zip`, extracted.
std::vector<uint8_t> firstMember(std::span<const uint8_t> zip) {
    const uint64_t length = zip.size();
    if (length < kEndBytes) fail("zip too small");
    // The record is searched from the end, so an archive comment is passed over.
    uint64_t end = length - kEndBytes;
    while (u32(zip, end) != kEndSignature) {
        if (end == 0) fail("zip: no end of central directory");
        --end;
    }

    const uint64_t central = u32(zip, end + 16);
    if (!vrx::fits(length, central, kCentralBytes) || u32(zip, central) != kCentralSignature)
        fail("zip: bad central directory");
    const uint16_t method = u16(zip, central + 10);
    const uint32_t compressedSize = u32(zip, central + 20);
    const uint32_t uncompressedSize = u32(zip, central + 24);
    const uint64_t local = u32(zip, central + 42);
    if (!vrx::fits(length, local, kLocalBytes) || u32(zip, local) != kLocalSignature) fail("zip: bad local header");

    const uint64_t data = local + kLocalBytes + u16(zip, local + 26) + u16(zip, local + 28);
    if (data > length || length - data < compressedSize || uncompressedSize > kMaxHashDbTableBytes)
        fail("zip: member out of range");
    const std::span<const uint8_t> stored = zip.subspan(data, compressedSize);
    if (method == 0) {
        if (compressedSize != uncompressedSize) fail("zip: stored size mismatch");
        return {stored.begin(), stored.end()};
    }
    if (method == 8) return inflateRaw(stored, uncompressedSize);
    fail("zip: unsupported method " + std::to_string(method));
}

/// True when `bytes` is well-formed UTF-8 by lead and continuation bytes.
bool isUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t lead = uint8_t(bytes[i]);
        size_t continuation = 0;
        if (lead < 0x80) continuation = 0;
        else if (lead >= 0xC0 && lead <= 0xDF) continuation = 1;
        else if (lead >= 0xE0 && lead <= 0xEF) continuation = 2;
        else if (lead >= 0xF0 && lead <= 0xF7) continuation = 3;
        else return false;
        if (bytes.size() - i - 1 < continuation) return false;
        for (size_t k = 1; k <= continuation; ++k)
            if ((uint8_t(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += continuation + 1;
    }
    return true;
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const uint8_t b = uint8_t(c);
        if (b > 0x7F) {
            text.push_back(char(0xC0 | (b >> 6)));
            text.push_back(char(0x80 | (b & 0x3F)));
        } else {
            text.push_back(c);
        }
    }
    return text;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

HashDbEntry decodeEntry(std::span<const uint8_t> bytes, uint64_t index) {
    const char* text = reinterpret_cast<const char*>(bytes.data());
    const std::string_view field(text, kPathBytes);
    const std::string_view raw = field.substr(0, std::min<size_t>(field.find('\0'), kPathBytes));
    HashDbEntry entry;
    entry.path = isUtf8(raw) ? std::string(raw) : latin1ToUtf8(raw);
    entry.md5 = toLower(std::string(text + kPathBytes, kDigestBytes));
    for (char c : entry.md5)
        if (!isHexDigit(c)) fail("hashdb entry " + std::to_string(index) + " has non-hex md5");
    return entry;
}

} // namespace

bool isHashDbName(const std::filesystem::path& fileName) {
    const std::string name = fileName.filename().string();
    return name.starts_with("goggame-") && fileName.filename().extension() == ".hashdb";
}

std::vector<HashDbEntry> decodeHashDb(std::span<const uint8_t> zip) {
    const std::vector<uint8_t> table = firstMember(zip);
    if (table.size() < 12) fail("hashdb table too small");
    const uint32_t count = u32(table, 8);
    if (table.size() != 12 + kHashDbEntryBytes * count)
        fail("hashdb layout mismatch (count " + std::to_string(count) + ", size " + std::to_string(table.size()) + ")");
    std::vector<HashDbEntry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        entries.push_back(decodeEntry(std::span(table).subspan(12 + kHashDbEntryBytes * i, kHashDbEntryBytes), i));
    return entries;
}

std::vector<HashDbEntry> readHashDb(const std::filesystem::path& path) {
    return decodeHashDb(readHead(path, std::numeric_limits<uint64_t>::max()));
}

std::vector<std::filesystem::path> findHashDbs(const std::filesystem::path& gameDir) {
    std::vector<std::filesystem::path> found;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(gameDir))
        if (isHashDbName(entry.path().filename())) found.push_back(entry.path());
    return found;
}

nlohmann::json checkHashDb(const std::filesystem::path& path, const std::vector<nlohmann::json>& files, bool hashFiles) {
    nlohmann::json result = nlohmann::json::object();
    result["file"] = path.filename().string();
    try {
        std::map<std::string, std::string> digests;
        for (const nlohmann::json& file : files)
            digests[toLower(file.at("path").get<std::string>())] = file.value("md5", std::string());
        const std::vector<HashDbEntry> entries = readHashDb(path);

        nlohmann::json list = nlohmann::json::array();
        uint64_t ok = 0, mismatch = 0, missing = 0;
        for (const HashDbEntry& entry : entries) {
            std::string key = entry.path;
            for (char& c : key)
                if (c == '\\') c = '/';
            const auto found = digests.find(toLower(std::move(key)));
            const char* status = "unchecked";
            if (found == digests.end()) {
                status = "missing";
                ++missing;
            } else if (hashFiles && found->second == entry.md5) {
                status = "ok";
                ++ok;
            } else if (hashFiles) {
                status = "mismatch";
                ++mismatch;
            }
            list.push_back({{"md5", entry.md5}, {"path", entry.path}, {"status", status}});
        }
        result["entries"] = std::move(list);
        result["summary"] = {{"mismatch", mismatch}, {"missing", missing}, {"ok", ok}};
    } catch (const std::exception& e) {
        result.erase("entries");
        result["error"] = e.what();
    }
    return result;
}

} // namespace qz::importer
