#include "tools/asset/Textures.h"

#include "scene/Pcd9.h"
#include "tools/asset/Dds.h"
#include "tools/asset/Tga.h"
#include "tools/format/PrintfText.h"
#include "vrx/FormatError.h"

#include <optional>
#include <string>

namespace qz::tools::asset {
namespace {

constexpr uint32_t kPcd9Magic = 0x39444350; // "PCD9"
constexpr size_t kPcd9HeaderBytes = 24;

/// The header fields `textures` prints; all 0 when there is no PCD9 header.
struct Pcd9Header {
    uint32_t format = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned levels = 0;
    unsigned flags = 0;
};

Pcd9Header readHeader(const vrx::ByteView& data) {
    Pcd9Header header;
    if (data.size < kPcd9HeaderBytes || data.readU32(0) != kPcd9Magic) return header;
    header.format = data.readU32(4);
    header.width = data.readU16(16);
    header.height = data.readU16(18);
    header.levels = unsigned(data.readU8(21)) + 1;
    header.flags = data.readU16(22);
    return header;
}

const char* kindName(uint8_t format) {
    switch (format) {
    case scene::texture_format::kRgba8: return "RGBA8";
    case scene::texture_format::kBgra8: return "BGRA8";
    case scene::texture_format::kDxt1: return "BC1";
    case scene::texture_format::kDxt3: return "BC2";
    case scene::texture_format::kDxt5: return "BC3";
    default: return "?";
    }
}

} // namespace

void printTextures(const vrx::Drm& drm, std::ostream& out) {
    for (const vrx::Drm::Section& section : drm.sections) {
        if (section.type != vrx::section::kTexture) continue;
        const Pcd9Header h = readHeader(section.data);
        std::string error;
        const std::optional<scene::Texture> texture = scene::parsePcd9(section, &error);
        out << printfText("%6u (0x%x) fmt 0x%x %ux%u levels %u flags 0x%x %s%s\n", section.id, section.id, h.format,
                          h.width, h.height, h.levels, h.flags, texture ? kindName(texture->format) : "UNSUPPORTED: ",
                          texture ? "" : error.c_str());
    }
}

void dumpTexture(const vrx::Drm& drm, uint32_t id, const std::filesystem::path& output) {
    std::optional<scene::Texture> texture;
    for (const vrx::Drm::Section& section : drm.sections) {
        if (section.type != vrx::section::kTexture || section.id != id) continue;
        texture = scene::parsePcd9(section, nullptr);
        break;
    }
    if (!texture || texture->levels.empty()) throw vrx::FormatError("texture not found or unsupported");
    if (output.extension() == std::filesystem::path(".dds")) {
        writeDds(output, *texture);
        return;
    }
    const scene::TextureLevel& top = texture->levels.front();
    writeTextureTga(output, texture->format, top.width, top.height, top.data);
}

} // namespace qz::tools::asset
