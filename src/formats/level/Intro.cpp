#include "formats/level/Intro.h"

#include "formats/level/UnitReads.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qz::formats {
namespace {

// Intro record.
constexpr uint64_t kIntroBytes = 144;
constexpr uint64_t kPositionAt = 16;
constexpr uint64_t kScaleAt = 64;
constexpr uint64_t kObjectIdAt = 80;
constexpr uint64_t kValue82At = 82;
constexpr uint64_t kUidAt = 88;
constexpr uint64_t kPathValue98At = 98;
constexpr uint64_t kPathValue100At = 100;
constexpr uint64_t kPathSlot = 104;
constexpr uint64_t kPathValue108At = 108;
constexpr uint64_t kPathValue110At = 110;
constexpr uint64_t kFlagsAt = 112;
constexpr uint64_t kDtpSlot = 120;
constexpr uint64_t kValue124At = 124;
constexpr uint8_t kScaleFlag = 0x10;

// Data record of kind 13.
constexpr uint32_t kPlannerKind = 13;
constexpr uint64_t kPlannerSlot = 52;
constexpr uint64_t kFirstListSlot = 56;
constexpr uint64_t kListCountAt = 60;
constexpr uint64_t kFurtherListSlots = 64;
constexpr uint64_t kOwnPointsAt = 108;
constexpr uint64_t kDtpValue136At = 136;
constexpr uint64_t kPlannerBytes = 96;
constexpr uint64_t kPlannerPointCountAt = 76;
constexpr uint32_t kMaxListIndices = 16;

// Unit data: intro list B.
constexpr uint64_t kListBCountAt = 28;
constexpr uint64_t kListBSlot = 32;
constexpr uint64_t kWordsEndAt = 28;
constexpr size_t kMaxWords = 7;

std::shared_ptr<const MultiSpline> sharedPath(IntroContext& context, vrx::Pointer path) {
    const auto key = std::make_pair(path.section, path.offset);
    if (const auto it = context.paths.find(key); it != context.paths.end()) return it->second;
    std::shared_ptr<const MultiSpline> spline = readMultiSpline(context.readers, path, context.unitOrigin);
    context.paths.emplace(key, spline);
    return spline;
}

/// The planner record's index when `planner` lies on the planner records:
/// in the base's section, at or after it, a whole number of records on.
std::optional<int32_t> plannerIndexOf(const std::optional<vrx::Pointer>& planner,
                                      const std::optional<vrx::Pointer>& base) {
    if (!planner || !base || planner->section != base->section || planner->offset < base->offset) return std::nullopt;
    const uint32_t distance = planner->offset - base->offset;
    if (distance % kPlannerBytes != 0) return std::nullopt;
    return static_cast<int32_t>(distance / kPlannerBytes);
}

/// The indices 0 .. min(points, 16) - 1 of the planner record's own points.
IntroIndexList ownPoints(SectionReaderCache& readers, vrx::Pointer planner) {
    const uint32_t points = readers.emplace(planner.section).readU32(planner.offset + kPlannerPointCountAt);
    IntroIndexList list;
    for (uint32_t i = 0; i < std::min(points, kMaxListIndices); ++i) list.indices.push_back(int32_t(i));
    return list;
}

} // namespace

glm::mat4 Intro::transform() const {
    const float cx = std::cos(rotation.x), sx = std::sin(rotation.x);
    const float cy = std::cos(rotation.y), sy = std::sin(rotation.y);
    const float cz = std::cos(rotation.z), sz = std::sin(rotation.z);
    glm::mat4 m(1.0f);
    m[0] = {cy * cz, cx * sz + sx * sy * cz, sx * sz - cx * sy * cz, 0.0f};
    m[1] = {-cy * sz, cx * cz - sx * sy * sz, sx * cz + cx * sy * sz, 0.0f};
    m[2] = {sy, -sx * cy, cx * cy, 0.0f};
    m[3] = {position, 1.0f};
    if (flags[1] & kScaleFlag)
        for (int c = 0; c < 3; ++c) m[c] *= scale[c];
    return m;
}

Intro readIntro(IntroContext& context, vrx::Pointer record) {
    const SectionReader& r = context.readers.emplace(record.section);
    const uint64_t at = record.offset;
    Intro intro;
    intro.rotation = readVec3(r, at);
    intro.position = readVec3(r, at + kPositionAt);
    intro.scale = readVec3(r, at + kScaleAt);
    intro.objectId = r.readU16(at + kObjectIdAt);
    intro.uid = r.readI32(at + kUidAt);
    intro.value82 = r.readU16(at + kValue82At);
    for (size_t i = 0; i < intro.flags.size(); ++i) intro.flags[i] = r.readU8(at + kFlagsAt + i);
    intro.dtp = optionalPointer(r, at + kDtpSlot);
    intro.value124 = r.readU32(at + kValue124At);
    if (const std::optional<vrx::Pointer> path = optionalPointer(r, at + kPathSlot)) {
        intro.path = sharedPath(context, *path);
        intro.pathValue98 = r.readU16(at + kPathValue98At);
        intro.pathValue100 = r.readU32(at + kPathValue100At);
        intro.pathValue108 = r.readU16(at + kPathValue108At);
        intro.pathValue110 = r.readU16(at + kPathValue110At);
    }
    if (intro.dtp) readIntroDtpLists(context, intro);
    return intro;
}

void readIntros(IntroContext& context, vrx::Pointer list, uint32_t count, std::vector<Intro>& out) {
    requireArray(context.readers.emplace(list.section), list.offset, count, kIntroBytes);
    out.reserve(out.size() + count);
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(readIntro(context, {list.section, static_cast<uint32_t>(list.offset + kIntroBytes * i)}));
}

void readIntroDtpLists(IntroContext& context, Intro& intro) {
    const SectionReader& d = context.readers.emplace(intro.dtp->section);
    const uint64_t at = intro.dtp->offset;
    if (d.readU32(at) != kPlannerKind) return;
    const std::optional<vrx::Pointer> planner = optionalPointer(d, at + kPlannerSlot);
    const std::optional<int32_t> index = plannerIndexOf(planner, context.plannerBase);
    if (!index) return;
    intro.plannerIndex = *index;
    intro.dtpValue136 = d.readU32(at + kDtpValue136At);

    if (const std::optional<vrx::Pointer> first = optionalPointer(d, at + kFirstListSlot))
        intro.indexLists.push_back(context.readers.get(*first));
    else if (d.readI32(at + kOwnPointsAt) < 0)
        intro.indexLists.push_back(ownPoints(context.readers, *planner));
    else
        intro.indexLists.emplace_back();

    const uint8_t further = d.readU8(at + kListCountAt);
    for (uint32_t k = 0; k < further; ++k) {
        const std::optional<vrx::Pointer> list = optionalPointer(d, at + kFurtherListSlots + 4 * k);
        intro.indexLists.push_back(list ? context.readers.get(*list) : IntroIndexList{});
    }
}

bool readIntroWords(const IntroContext& context, vrx::Pointer indexAt, std::span<uint32_t> out) {
    if (out.size() > kMaxWords) throw std::invalid_argument("readIntroWords: at most 7 words");
    const int32_t index = context.readers.emplace(indexAt.section).readI32(indexAt.offset);
    const SectionReader& unit = context.readers.emplace(context.unitData.section);
    const int32_t countB = unit.readI32(context.unitData.offset + kListBCountAt);
    if (index < 0 || index >= countB) return false;
    const std::optional<vrx::Pointer> listB = optionalPointer(unit, context.unitData.offset + kListBSlot);
    if (!listB) return false;

    const SectionReader& b = context.readers.emplace(listB->section);
    const uint64_t end = listB->offset + kIntroBytes * uint64_t(index) + kWordsEndAt;
    std::array<uint32_t, kMaxWords> words{};
    for (size_t i = 0; i < out.size(); ++i) words[i] = b.readU32(end - 4 * (out.size() - i));
    std::copy_n(words.begin(), out.size(), out.begin());
    return true;
}

} // namespace qz::formats
