#include "formats/anim/Chain.h"

#include "vrx/FormatError.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace qz::formats {
namespace {

using vrx::ByteView;
using Section = vrx::Drm::Section;

// Model DTP.
constexpr uint32_t kSegmentCountAt = 4;
constexpr uint32_t kSegmentArraySlot = 12;
constexpr uint32_t kResourceIdAt = 100;
constexpr uint32_t kMaxSegments = 4096;
constexpr uint64_t kSegmentBytes = 64;
constexpr uint64_t kSegmentOffsetAt = 32;
constexpr uint64_t kSegmentParentAt = 56;

// Chain render resource.
constexpr uint8_t kChainResourceType = 26;
constexpr uint32_t kHeaderSlot = 12;
constexpr uint32_t kAttachCountAt = 4;
constexpr uint32_t kMaxAttachRecords = 64;
constexpr uint64_t kAttachBytes = 20;
constexpr uint64_t kAttachSegmentAt = 8;
constexpr uint64_t kPointCountAt = 12;
constexpr uint64_t kPointBytes = 48;
constexpr uint64_t kPointSegmentAt = 28;

/// Section data offsets are below 2^32 and every record offset computed here
/// stays below 2^49, so 64-bit offsets never wrap; reads bound-check them.
uint32_t u32At(ByteView data, uint64_t at) { return data.readU32(static_cast<size_t>(at)); }

glm::vec3 vec3At(ByteView data, uint64_t at) {
    return {std::bit_cast<float>(u32At(data, at)), std::bit_cast<float>(u32At(data, at + 4)),
            std::bit_cast<float>(u32At(data, at + 8))};
}

uint8_t resourceType(const Section& s) { return uint8_t((s.packed >> 1) & 0x7F); }

/// Chain render resources by section id; the first section of an id wins.
std::unordered_map<uint32_t, const Section*> chainResources(const vrx::Drm& drm) {
    std::unordered_map<uint32_t, const Section*> byId;
    for (const Section& s : drm.sections)
        if (s.type == vrx::section::kRenderResource && resourceType(s) == kChainResourceType) byId.emplace(s.id, &s);
    return byId;
}

/// True when `s` is a model DTP: a dtpdata section whose word at 100 refers
/// to a render resource.
bool isModelDtp(const Section& s) {
    return s.type == vrx::section::kDtpData && s.idRefType(kResourceIdAt) == vrx::section::kRenderResource;
}

/// The DTP's own segments. Throws FormatError for any bad segment.
void readSegments(const Section& dtp, scene::Skeleton& chain) {
    const ByteView data = dtp.data;
    chain.id = u32At(data, kResourceIdAt);
    const uint32_t count = u32At(data, kSegmentCountAt);
    if (count == 0 || count > kMaxSegments) throw vrx::FormatError("segment count " + std::to_string(count));
    const uint64_t array = dtp.requireLocalPointer(kSegmentArraySlot);
    chain.bones.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = array + kSegmentBytes * i;
        const int32_t parent = static_cast<int32_t>(u32At(data, at + kSegmentParentAt));
        const bool good = i == 0 ? parent == -1 : parent >= 0 && uint32_t(parent) < i;
        if (!good)
            throw vrx::FormatError("segment " + std::to_string(i) + " parent " + std::to_string(parent));
        chain.bones.push_back({parent, vec3At(data, at + kSegmentOffsetAt)});
    }
}

/// Model-space position of every bone: its parent's position plus its offset.
std::vector<glm::vec3> modelPositions(const scene::Skeleton& chain) {
    std::vector<glm::vec3> positions;
    positions.reserve(chain.bones.size());
    for (const scene::Bone& bone : chain.bones)
        positions.push_back(bone.parent < 0 ? bone.offset : positions[size_t(bone.parent)] + bone.offset);
    return positions;
}

/// Appends the segments of the resource's attach records to `chain`. Stops at
/// the first bad record with a warning; the segments added before it stay.
/// Throws FormatError for a read past the data or a missing points pointer,
/// also leaving the segments added so far.
void attachSegments(const Section& resource, scene::Skeleton& chain, std::vector<std::string>& warnings) {
    const ByteView data = resource.data;
    const std::optional<uint32_t> header = resource.localPointer(kHeaderSlot);
    if (!header) return;
    const std::optional<uint32_t> records = resource.localPointer(*header);
    if (!records) return;
    const uint32_t recordCount = u32At(data, uint64_t(*header) + kAttachCountAt);
    if (recordCount > kMaxAttachRecords) return;

    std::vector<glm::vec3> positions = modelPositions(chain);
    for (uint32_t r = 0; r < recordCount; ++r) {
        const uint64_t record = *records + kAttachBytes * r;
        // Relocation slots are 32-bit: no relocation can name a record beyond.
        if (record > UINT32_MAX) throw vrx::FormatError("missing relocated pointer at " + std::to_string(record));
        const uint64_t points = resource.requireLocalPointer(static_cast<uint32_t>(record));
        const uint32_t attach = u32At(data, record + kAttachSegmentAt);
        const uint16_t pointCount = data.readU16(static_cast<size_t>(record + kPointCountAt));
        if (attach >= chain.bones.size()) {
            warnings.push_back(chain.name + ": chain attach bone " + std::to_string(attach) + " out of range");
            return;
        }
        for (uint32_t j = 0; j < pointCount; ++j) {
            const uint64_t point = points + kPointBytes * j;
            const uint32_t segment = u32At(data, point + kPointSegmentAt) >> 16;
            if (segment != chain.bones.size()) {
                warnings.push_back(chain.name + ": chain segment index " + std::to_string(segment) +
                                   " not sequential");
                return;
            }
            const size_t parent = j == 0 ? attach : segment - 1;
            const glm::vec3 position = vec3At(data, point);
            chain.bones.push_back({int32_t(parent), position - positions[parent]});
            positions.push_back(position);
        }
    }
}

} // namespace

std::vector<scene::Skeleton> loadChains(const vrx::Drm& drm, std::vector<std::string>& warnings) {
    const auto resources = chainResources(drm);
    std::vector<scene::Skeleton> chains;
    for (const Section& dtp : drm.sections) {
        if (dtp.type != vrx::section::kDtpData) continue;
        scene::Skeleton chain;
        chain.name = "dtp section " + std::to_string(dtp.id);
        try {
            if (!isModelDtp(dtp)) continue;
            readSegments(dtp, chain);
        } catch (const vrx::FormatError& e) {
            warnings.push_back(chain.name + ": " + e.what());
            continue;
        }
        if (const auto it = resources.find(chain.id); it != resources.end()) {
            try {
                attachSegments(*it->second, chain, warnings);
            } catch (const vrx::FormatError& e) {
                warnings.push_back(chain.name + ": " + e.what());
            }
        }
        chains.push_back(std::move(chain));
    }
    return chains;
}

} // namespace qz::formats
