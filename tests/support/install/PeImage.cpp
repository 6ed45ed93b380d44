#include "support/install/PeImage.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {
namespace {

constexpr uint32_t kSectionVirtualAddress = 0x1000;
constexpr uint32_t kSectionFileOffset = 0x400;
constexpr uint32_t kSubdirectory = 0x80000000u;

/// A resource directory header with `named` named and `ids` id entries.
void directoryHeader(Bytes& b, uint16_t named, uint16_t ids) {
    b.u32(0).u32(0).u16(0).u16(0).u16(named).u16(ids);
}

/// The resource section: root, name and language directories, the data
/// entry, then the data.
std::vector<uint8_t> resourceSection(const PeImageSpec& spec) {
    Bytes b;
    const uint32_t rootBytes = 16 + 8 * (uint32_t(spec.namedRootEntries) + 1);
    const uint32_t nameDir = rootBytes;
    const uint32_t languageDir = nameDir + 24;
    const uint32_t dataEntry = languageDir + 24;
    const uint32_t data = dataEntry + 16;
    directoryHeader(b, spec.namedRootEntries, 1);
    for (uint16_t i = 0; i < spec.namedRootEntries; ++i) b.u32(kSubdirectory | 0x7000).u32(kSubdirectory | nameDir);
    b.u32(spec.resourceType).u32(spec.typeIsDataEntry ? dataEntry : kSubdirectory | nameDir);
    directoryHeader(b, 0, 1);
    b.u32(1).u32(kSubdirectory | languageDir);
    directoryHeader(b, 0, 1);
    b.u32(0x409).u32(dataEntry);
    b.u32(kSectionVirtualAddress + data).u32(uint32_t(spec.versionResource->size())).u32(0).u32(0);
    b.raw(*spec.versionResource);
    return std::move(b).data();
}

} // namespace

std::vector<uint8_t> utf16(std::string_view text, bool nul) {
    Bytes b;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = uint8_t(text[i]);
        uint16_t unit = c;
        if (c >= 0xE0 && i + 2 < text.size()) {
            unit = uint16_t((c & 0x0F) << 12 | (uint8_t(text[i + 1]) & 0x3F) << 6 | (uint8_t(text[i + 2]) & 0x3F));
            i += 2;
        } else if (c >= 0xC0 && i + 1 < text.size()) {
            unit = uint16_t((c & 0x1F) << 6 | (uint8_t(text[i + 1]) & 0x3F));
            i += 1;
        }
        b.u16(unit);
    }
    if (nul) b.u16(0);
    return std::move(b).data();
}

VersionNode stringEntry(std::string key, std::string_view value) {
    return VersionNode{.key = std::move(key), .type = 1, .value = utf16(value)};
}

std::vector<uint8_t> fixedFileInfo(uint32_t fileHigh, uint32_t fileLow, uint32_t productHigh, uint32_t productLow) {
    Bytes b;
    b.u32(0xFEEF04BDu).u32(0x00010000u).u32(fileHigh).u32(fileLow).u32(productHigh).u32(productLow);
    b.u32(0x3F).u32(0).u32(0x00040004u).u32(1).u32(0).u32(0).u32(0);
    return std::move(b).data();
}

VersionNode versionInfo(std::optional<std::vector<uint8_t>> fixed,
                        const std::vector<std::pair<std::string, std::string>>& strings) {
    VersionNode table{.key = "040904b0"};
    for (const auto& [key, value] : strings) table.children.push_back(stringEntry(key, value));
    VersionNode stringInfo{.key = "StringFileInfo", .children = {table}};
    Bytes translation;
    translation.u16(0x0409).u16(1200);
    VersionNode varInfo{.key = "VarFileInfo",
                        .children = {VersionNode{.key = "Translation", .type = 0, .value = translation.data()}}};
    VersionNode root{.key = "VS_VERSION_INFO", .type = 0};
    if (fixed) root.value = std::move(*fixed);
    root.children = {stringInfo, varInfo};
    return root;
}

std::vector<uint8_t> writeVersionNode(const VersionNode& node) {
    Bytes b;
    b.u16(0); // total length, patched below
    const uint16_t units = uint16_t(node.value.size() / 2);
    b.u16(node.valueLength.value_or(node.type == 1 ? units : uint16_t(node.value.size())));
    b.u16(node.type);
    b.raw(utf16(node.key, node.terminateKey));
    b.align(4);
    b.raw(node.value);
    b.align(4);
    for (const VersionNode& child : node.children) {
        b.raw(writeVersionNode(child));
        b.align(4);
    }
    b.putU16(0, uint16_t(b.size()));
    return std::move(b).data();
}

std::vector<uint8_t> writePeImage(const PeImageSpec& spec) {
    const std::vector<uint8_t> section = spec.versionResource ? resourceSection(spec) : std::vector<uint8_t>();
    const uint16_t optionalSize = spec.pe32Plus ? 240 : 224;
    Bytes b;
    b.str("MZ", false).padTo(60).u32(64);
    b.str("PE", false).u16(0);
    b.u16(spec.machine).u16(1).u32(spec.timeStamp).u32(0).u32(0).u16(optionalSize).u16(0x0102);

    const size_t optional = b.size();
    b.u16(spec.pe32Plus ? 0x20B : 0x10B);
    b.padTo(optional + optionalSize);
    // Data directory 2, the resource table: RVA and size.
    const size_t resourceEntry = optional + (spec.pe32Plus ? 112 : 96) + 16;
    if (spec.versionResource) b.putU32(resourceEntry, kSectionVirtualAddress).putU32(resourceEntry + 4, uint32_t(section.size()));

    const uint32_t rawSize = uint32_t((section.size() + 0x1FF) / 0x200 * 0x200);
    b.str(".rsrc", false).padTo(b.size() + 3);
    b.u32(uint32_t(section.size())).u32(kSectionVirtualAddress).u32(rawSize).u32(kSectionFileOffset);
    b.zeros(12).u32(0x40000040u);
    b.padTo(kSectionFileOffset);
    b.raw(section);
    b.padTo(kSectionFileOffset + rawSize);
    return std::move(b).data();
}

} // namespace qz::testkit
