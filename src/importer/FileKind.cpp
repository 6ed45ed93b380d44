#include "importer/FileKind.h"

#include "importer/Text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace qz::importer {
namespace {

bool startsWith(std::span<const uint8_t> head, std::string_view prefix) {
    return head.size() >= prefix.size() && std::memcmp(head.data(), prefix.data(), prefix.size()) == 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// ".NNN": a dot and three decimal digits, the extension of an archive part.
bool isPartExtension(std::string_view e) {
    return e.size() == 4 && isDigit(e[1]) && isDigit(e[2]) && isDigit(e[3]);
}

/// Kinds decided by the first bytes; empty when none applies.
std::string_view contentKind(std::span<const uint8_t> head, std::string_view extension) {
    if (startsWith(head, "MZ")) return extension == ".exe" ? "pe-exe" : "pe-dll";
    if (startsWith(head, "BIK")) return "bink-video";
    if (startsWith(head, "{\\rtf")) return "rtf";
    if (startsWith(head, "PK\x03\x04")) return extension == ".hashdb" ? "gog-hashdb(zip)" : "zip";
    if (startsWith(head, std::string_view("\0\0\1\0", 4))) return "ico";
    if (head.size() == 16 && startsWith(head, "Inno Setup Unins")) return "inno-uninstall-log";
    return {};
}

} // namespace

std::string fileKind(const std::filesystem::path& relativePath, std::span<const uint8_t> head) {
    const std::string extension = toLower(relativePath.extension().string());
    const std::string stem = toLower(relativePath.stem().string());
    if (isPartExtension(extension)) {
        if (stem == "patch") return "bigfile-patch";
        return extension == ".000" ? "bigfile-index+data" : "bigfile-data";
    }
    if (const std::string_view kind = contentKind(head, extension); !kind.empty()) return std::string(kind);
    if (extension == ".lnk") return "windows-shortcut";
    static constexpr std::array<std::string_view, 6> kText = {".ini", ".txt", ".log", ".info", ".script", ".msg"};
    if (std::find(kText.begin(), kText.end(), extension) != kText.end()) return "text";
    return "unknown";
}

std::vector<uint8_t> readHead(const std::filesystem::path& path, uint64_t maximum) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    const uint64_t length = std::min<uint64_t>(maximum, std::filesystem::file_size(path));
    std::vector<uint8_t> head(length);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(length));
    return head;
}

} // namespace qz::importer
