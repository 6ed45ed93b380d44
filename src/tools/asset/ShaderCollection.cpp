#include "tools/asset/ShaderCollection.h"

#include "formats/ShaderLib.h"
#include "tools/format/PrintfText.h"
#include "vrx/ByteView.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <optional>

namespace qz::tools::asset {
namespace {

constexpr uint32_t kSmallestRecord = 24;
constexpr uint32_t kLargestRecord = 0x10000000; // 256 MiB
constexpr uint32_t kDrmVersion = 19;
constexpr size_t kShortestContainer = 16;

/// Whether the bytes of an archive record are worth parsing as a section
/// file: a CDRM container or a plain file of version 19.
bool looksLikeDrm(const std::vector<uint8_t>& bytes) {
    if (bytes.size() >= kShortestContainer && std::equal(bytes.begin(), bytes.begin() + 4, "CDRM")) return true;
    return bytes.size() >= 4 && vrx::loadU32(bytes.data()) == kDrmVersion;
}

/// The record's section file, or none when it is not one or does not parse.
std::optional<vrx::Drm> readDrm(const vrx::Archive& archive, const vrx::ArchiveEntry& entry) {
    if (entry.size < kSmallestRecord || entry.size > kLargestRecord) return std::nullopt;
    std::vector<uint8_t> bytes = archive.read(entry);
    if (!looksLikeDrm(bytes)) return std::nullopt;
    try {
        return vrx::parseDrm(std::move(bytes));
    } catch (const vrx::FormatError&) {
        return std::nullopt;
    }
}

/// Counts the shader libraries of `drm` into `collection` and adds their
/// entries to `set`.
void collectFrom(const vrx::Drm& drm, ShaderSet& set, ShaderCollection& collection) {
    ++collection.drms;
    for (const vrx::Drm::Section& section : drm.sections) {
        if (section.type != vrx::section::kShaderLib) continue;
        ++collection.sections;
        formats::ShaderLib library;
        try {
            library = formats::parseShaderLib(section.data.data, section.data.size);
        } catch (const vrx::FormatError& e) {
            collection.libraryErrors.push_back("shader lib " + std::to_string(section.id) + ": " + e.what());
            continue;
        }
        for (const formats::ShaderLibEntry& entry : library.entries) {
            ++collection.entries;
            if (!set.add(uint8_t(library.kind), entry.hash, entry.code, section.id, entry.index))
                ++collection.mismatches;
        }
    }
}

} // namespace

bool ShaderSet::add(uint8_t kind, uint64_t hash, std::span<const uint8_t> code, uint32_t libraryId, uint32_t slot) {
    const auto [it, added] = index_.try_emplace({kind, hash}, shaders_.size());
    if (!added) {
        const std::vector<uint8_t>& kept = shaders_[it->second].code;
        return std::equal(kept.begin(), kept.end(), code.begin(), code.end());
    }
    shaders_.push_back(CollectedShader{kind, hash, {code.begin(), code.end()}, libraryId, slot});
    return true;
}

std::vector<CollectedShader> collectDrmShaders(const vrx::Drm& drm) {
    ShaderSet set;
    for (const vrx::Drm::Section& section : drm.sections) {
        if (section.type != vrx::section::kShaderLib) continue;
        const formats::ShaderLib library = formats::parseShaderLib(section.data.data, section.data.size);
        for (const formats::ShaderLibEntry& entry : library.entries)
            set.add(uint8_t(library.kind), entry.hash, entry.code, section.id, entry.index);
    }
    return set.take();
}

ShaderCollection collectAllShaders(std::span<const vrx::Archive> archives) {
    ShaderCollection collection;
    ShaderSet set;
    for (const vrx::Archive& archive : archives) {
        for (const vrx::ArchiveEntry& entry : archive.entries) {
            const std::optional<vrx::Drm> drm = readDrm(archive, entry);
            if (drm) collectFrom(*drm, set, collection);
        }
    }
    collection.shaders = set.take();
    return collection;
}

ShaderCollection collectAllShaders(const std::filesystem::path& gameDir) {
    const vrx::BigfileSet archives(gameDir, 1);
    return collectAllShaders(archives.archives);
}

void printCollection(const ShaderCollection& c, std::ostream& out) {
    out << printfText("%zu DRMs, %zu ShaderLib sections, %zu entries, %zu distinct shaders, %zu hash mismatches, "
                      "%zu lib errors\n",
                      c.drms, c.sections, c.entries, c.shaders.size(), c.mismatches, c.libraryErrors.size());
    for (const std::string& line : c.libraryErrors) out << printfText("  %s\n", line.c_str());
}

} // namespace qz::tools::asset
