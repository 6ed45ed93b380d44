#include "formats/level/Births.h"

#include "formats/ObjectBase.h"
#include "formats/SectionRefs.h"
#include "formats/level/UberObject.h"
#include "vrx/FormatError.h"

#include <bit>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace qz::formats {
namespace {

using Section = vrx::Drm::Section;

constexpr std::string_view kRewardSuffix = "_pt_weightbreak_reward";
constexpr uint8_t kNoBirthsMask = 0x82;
constexpr uint8_t kBirthFlag = 0x80;
constexpr uint32_t kBirthUidFlag = 0x20000000u;
constexpr unsigned kPointShift = 24;
constexpr uint8_t kNoModel = 255;
constexpr int32_t kNoMarker = -1;

// ObjectBase data.
constexpr uint64_t kModelCountAt = 160;
constexpr uint32_t kModelListSlot = 164;

// Model DTP, its bones and marker lists.
constexpr uint64_t kBoneCountAt = 4;
constexpr uint32_t kBoneArraySlot = 12;
constexpr uint32_t kMaxBones = 4096;
constexpr uint64_t kBoneBytes = 64;
constexpr uint64_t kBoneOffsetAt = 32;
constexpr uint64_t kBoneParentAt = 56;
constexpr uint64_t kMarkerListSlot = 60;
constexpr uint64_t kMarkerCountAt = 16;
constexpr uint64_t kMarkersSlot = 20;
constexpr uint32_t kMaxMarkers = 4096;
constexpr uint64_t kMarkerBytes = 32;
constexpr uint64_t kMarkerIdAt = 6;
constexpr uint64_t kMarkerOffsetAt = 8;

const char kReadPast[] = "births: read past section end";

const uint8_t* bytesAt(vrx::ByteView data, uint64_t at, uint64_t width) {
    if (!vrx::fits(data.size, at, width)) throw vrx::FormatError(kReadPast);
    return data.data + at;
}
uint16_t u16At(vrx::ByteView data, uint64_t at) { return vrx::loadU16(bytesAt(data, at, 2)); }
uint32_t u32At(vrx::ByteView data, uint64_t at) { return vrx::loadU32(bytesAt(data, at, 4)); }
float f32At(vrx::ByteView data, uint64_t at) { return std::bit_cast<float>(u32At(data, at)); }
glm::vec3 vec3At(vrx::ByteView data, uint64_t at) {
    return {f32At(data, at), f32At(data, at + 4), f32At(data, at + 8)};
}

std::optional<uint32_t> localPointer(const Section& section, uint64_t slot) {
    if (slot > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return section.localPointer(static_cast<uint32_t>(slot));
}

/// The marker search over one model DTP. A search resumes where the last one
/// stopped and remembers the first marker of each id it passed, so each bone
/// and marker is read at most once a call, in the order (and with the
/// failures) of a search from the first bone.
class ModelMarkers {
public:
    ModelMarkers(const Section& dtp, uint32_t boneCount, uint32_t bones)
        : dtp_(dtp), boneCount_(boneCount), bones_(bones) {}

    /// Model-space position of the first marker whose id is `marker`, or 0.
    glm::vec3 find(int32_t marker) {
        if (marker < 0 || marker > std::numeric_limits<uint16_t>::max()) {
            while (advance()) {
            }
            return glm::vec3(0.0f);
        }
        const auto id = static_cast<uint16_t>(marker);
        for (;;) {
            if (const auto it = found_.find(id); it != found_.end())
                return it->second.bone + vec3At(dtp_.data, it->second.marker + kMarkerOffsetAt);
            if (!advance()) return glm::vec3(0.0f);
        }
    }

private:
    struct Found {
        glm::vec3 bone;  ///< model-space position of the marker's bone
        uint64_t marker; ///< offset of the marker record
    };
    struct MarkerList {
        uint64_t at;
        uint32_t count;
        uint32_t next;
        glm::vec3 bone;
    };

    /// Reads the next marker, or opens the next bone; false at the end.
    bool advance() {
        if (list_ && list_->next < list_->count) {
            const uint64_t marker = list_->at + kMarkerBytes * list_->next++;
            found_.try_emplace(u16At(dtp_.data, marker + kMarkerIdAt), Found{list_->bone, marker});
            return true;
        }
        list_.reset();
        if (positions_.size() >= boneCount_) return false;
        openBone(static_cast<uint32_t>(positions_.size()));
        return true;
    }

    void openBone(uint32_t k) {
        const uint64_t bone = bones_ + kBoneBytes * k;
        const auto parent = static_cast<int32_t>(u32At(dtp_.data, bone + kBoneParentAt));
        glm::vec3 position = vec3At(dtp_.data, bone + kBoneOffsetAt);
        if (parent >= 0 && uint32_t(parent) < k) position += positions_[size_t(parent)];
        positions_.push_back(position);
        const std::optional<uint32_t> header = localPointer(dtp_, bone + kMarkerListSlot);
        if (!header) return;
        const uint32_t count = u32At(dtp_.data, *header + kMarkerCountAt);
        const std::optional<uint32_t> markers = localPointer(dtp_, *header + kMarkersSlot);
        if (markers && count >= 1 && count <= kMaxMarkers) list_ = MarkerList{*markers, count, 0, position};
    }

    const Section& dtp_;
    uint32_t boneCount_;
    uint64_t bones_;
    std::vector<glm::vec3> positions_; ///< of the bones opened so far
    std::optional<MarkerList> list_;   ///< the open bone's markers
    std::unordered_map<uint16_t, Found> found_;
};

/// Birth point offsets of one breakable object's file: its ObjectBase model
/// list and the marker searches of its model DTPs, each looked up once.
class PointOffsets {
public:
    explicit PointOffsets(const vrx::Drm& drm) : drm_(drm) {}

    glm::vec3 offset(const UberIdValue& point) {
        if (point.byte2 == kNoModel || point.value == kNoMarker) return glm::vec3(0.0f);
        const Base& base = baseData();
        if (!base.present || point.byte2 >= base.modelCount || !base.list) return glm::vec3(0.0f);
        ModelMarkers* markers = model(point.byte2);
        return markers ? markers->find(point.value) : glm::vec3(0.0f);
    }

private:
    struct Base {
        bool present = false;
        uint16_t modelCount = 0;
        std::optional<vrx::Pointer> list;
    };

    const Base& baseData() {
        if (base_) return *base_;
        Base base;
        if (const std::optional<unsigned> section = objectBaseSection(drm_)) {
            const auto table = drm_.relocations(*section);
            base.present = true;
            base.modelCount = u16At(drm_.sections[*section].data, kModelCountAt);
            if (const auto it = table.find(kModelListSlot); it != table.end()) base.list = it->second;
        }
        return *(base_ = base);
    }

    /// The marker search of model `index`, or null when the model list names
    /// no usable model DTP for it.
    ModelMarkers* model(uint8_t index) {
        const auto [it, fresh] = models_.try_emplace(index, nullptr);
        if (fresh) it->second = findModel(index);
        return it->second;
    }

    ModelMarkers* findModel(uint8_t index) {
        const vrx::Pointer list = *base_->list;
        const Section& listSection = drm_.sections[list.section];
        const uint64_t slot = list.offset + 4 * uint64_t(index);
        if (slot > std::numeric_limits<uint32_t>::max() ||
            listSection.idRefType(static_cast<uint32_t>(slot)) != vrx::section::kDtpData)
            return nullptr;
        const std::optional<unsigned> dtp = findSection(drm_, vrx::section::kDtpData, u32At(listSection.data, slot));
        if (!dtp) return nullptr;
        const Section& model = drm_.sections[*dtp];
        const uint32_t boneCount = u32At(model.data, kBoneCountAt);
        const std::optional<uint32_t> bones = model.localPointer(kBoneArraySlot);
        if (!bones || boneCount > kMaxBones) return nullptr;
        return &dtps_.try_emplace(*dtp, model, boneCount, *bones).first->second;
    }

    const vrx::Drm& drm_;
    std::optional<Base> base_;
    std::unordered_map<uint8_t, ModelMarkers*> models_;
    std::unordered_map<unsigned, ModelMarkers> dtps_; ///< by section index; stable addresses
};

struct BirthPoint {
    UberIdValue record;
    glm::vec3 offset{0.0f};
};

bool releasesBirths(const std::string& name, const Intro& intro) {
    return name.ends_with(kRewardSuffix) && (intro.flags[2] & kNoBirthsMask) == 0;
}

/// The points of the object file at `path`; a FormatError of the file ends
/// the list, keeping the points found before it.
void readPoints(const vrx::BigfileSet& archives, const std::string& path, std::vector<BirthPoint>& out) {
    std::optional<std::vector<uint8_t>> bytes = archives.read(path);
    if (!bytes) return;
    try {
        const vrx::Drm drm = vrx::parseDrm(std::move(*bytes));
        const std::optional<UberObject> uber = loadUberObject(drm);
        if (!uber) return;
        PointOffsets offsets(drm);
        for (const UberIdValue& record : uber->idValues) out.push_back({record, offsets.offset(record)});
    } catch (const vrx::FormatError&) {
    }
}

Birth makeBirth(const Intro& source, const glm::mat4& place, const BirthPoint& point, uint32_t index) {
    Birth birth;
    birth.sourceUid = source.uid;
    birth.intro.rotation = source.rotation;
    birth.intro.position = glm::vec3(place * glm::vec4(point.offset, 1.0f));
    birth.intro.scale = glm::vec3(1.0f);
    birth.intro.objectId = point.record.id;
    birth.intro.uid = static_cast<int32_t>(index << kPointShift | static_cast<uint32_t>(source.uid) | kBirthUidFlag);
    birth.intro.flags = {0, 0, kBirthFlag, 0};
    return birth;
}

void appendBirths(const Intro& source, const std::string& path, const std::vector<BirthPoint>& points,
                  std::vector<Birth>& births, std::vector<std::string>& warnings) {
    if (points.empty()) return;
    if (source.uid < 0 || static_cast<uint32_t>(source.uid) >= kBirthSourceUidLimit) {
        warnings.push_back(path + ": births dropped, intro uid does not fit 24 bits: " + std::to_string(source.uid));
        return;
    }
    const glm::mat4 place = source.transform();
    for (size_t k = 0; k < points.size(); ++k) {
        if (k >= kBirthPointLimit) {
            warnings.push_back(path + ": births past point index 31 dropped for intro " + std::to_string(source.uid));
            return;
        }
        births.push_back(makeBirth(source, place, points[k], static_cast<uint32_t>(k)));
    }
}

} // namespace

std::vector<Birth> loadBirths(const vrx::BigfileSet& archives, std::span<const Intro> intros,
                              const std::map<uint16_t, std::string>& objectNames, std::vector<std::string>& warnings) {
    std::unordered_map<uint16_t, std::vector<BirthPoint>> points; // by object id
    std::vector<Birth> births;
    for (const Intro& intro : intros) {
        const auto name = objectNames.find(intro.objectId);
        if (name == objectNames.end() || !releasesBirths(name->second, intro)) continue;
        const std::string path = "pc-w\\" + name->second + ".drm";
        const auto [entry, fresh] = points.try_emplace(intro.objectId);
        if (fresh) readPoints(archives, path, entry->second);
        appendBirths(intro, path, entry->second, births, warnings);
    }
    return births;
}

} // namespace qz::formats
