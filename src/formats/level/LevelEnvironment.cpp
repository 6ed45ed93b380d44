#include "formats/level/LevelEnvironment.h"

#include "formats/Light.h"
#include "formats/SectionRefs.h"
#include "formats/level/UnitReads.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>
#include <string>

namespace qz::formats {
namespace {

// Level settings record.
constexpr uint64_t kFogColourAt = 24;
constexpr uint64_t kWaterFogColourAt = 28;
constexpr uint64_t kTargetCountAt = 8;
constexpr uint64_t kTargetSlot = 12;
constexpr uint64_t kTargetFlagAt = 8;
constexpr uint64_t kSplitsAt = 40;
constexpr uint64_t kValue56At = 56;
constexpr uint64_t kFogFarAt = 60;
constexpr uint64_t kFogNearAt = 64;
constexpr uint64_t kWaterFogFarAt = 72;
constexpr uint64_t kWaterFogNearAt = 76;
constexpr uint64_t kSettingsWordsAt[4] = {132, 136, 104, 108};
constexpr uint64_t kValue140At = 140;
constexpr uint64_t kValue144At = 144;
constexpr uint64_t kWord448At = 448;
constexpr uint64_t kScaledColourAt = 484;
constexpr uint64_t kColourScaleAt = 488;
constexpr uint64_t kWord656At = 656;
constexpr uint64_t kWord660At = 660;
constexpr uint64_t kEntryCountAt = 684;
constexpr uint64_t kEntriesSlot = 688;
constexpr uint64_t kFlagRecordSlot = 692;
constexpr uint64_t kFlagRecordByteAt = 10;
constexpr uint32_t kMaxSettingsEntries = 31;
constexpr uint64_t kEntryBytes = 100;
constexpr uint64_t kEntryValuesAt = 4;
constexpr uint64_t kEntryLastAt = 36;

// Light instance record.
constexpr uint64_t kAxisXAt = 0;
constexpr uint64_t kAxisYAt = 16;
constexpr uint64_t kAxisZAt = 32;
constexpr uint64_t kPositionAt = 48;
constexpr uint64_t kLightRecordAt = 72;
constexpr uint64_t kIntensityAt = 76;
constexpr uint64_t kUseIntensityAt = 80;
constexpr uint64_t kColourAt = 81;
constexpr uint64_t kUseColourAt = 84;
constexpr uint64_t kRadiusAt = 88;
constexpr uint64_t kUseRadiusAt = 92;
constexpr uint64_t kUseSunValuesAt = 93;
constexpr uint64_t kSunValue96At = 96;
constexpr uint64_t kSunValue100At = 100;
constexpr uint64_t kZoneInnerAt = 124;
constexpr uint64_t kUseZoneAt = 128;
constexpr uint64_t kZoneFadeAt = 132;
constexpr uint64_t kEnabledAt = 138;

// Light record (dtpdata).
constexpr uint32_t kSunKind = 2;
constexpr uint64_t kRecordZoneOffsetAt = 4;
constexpr uint64_t kRecordIntensityAt = 8;
constexpr uint64_t kRecordColourAt = 24;
constexpr uint64_t kSunTexturePresentAt = 2084;
constexpr uint64_t kSunTextureAt = 2088;
constexpr uint64_t kSunParamsAt = 2092;

// Water record.
constexpr uint32_t kMaxWaterRecords = 63;
constexpr uint64_t kWaterRecordBytes = 256;
constexpr uint64_t kWaterVectorAt = 64;
constexpr uint64_t kWaterValue80At = 80;
constexpr uint64_t kSecondMaterialAt = 104;
constexpr uint64_t kMaterialAt = 116;
constexpr uint64_t kWaterFlagsAt = 132;
constexpr uint32_t kWaterUsable = 0x1;
constexpr uint64_t kOriginIndexAt = 136;
constexpr uint64_t kWaterValue140At = 140;
constexpr uint64_t kWaterValuesAt[6] = {144, 148, 160, 164, 168, 172};
constexpr uint64_t kMustBeZeroAt = 184;
constexpr uint64_t kGridIdAt = 200;
constexpr uint64_t kHeightAIndexAt = 208;
constexpr uint64_t kHeightBIndexAt = 212;
constexpr uint64_t kWaterFlag240At = 240;
constexpr size_t kWaterPassConstants = 8;

// Water grid record (dtpdata).
constexpr int32_t kMinGrid = 2;
constexpr int32_t kMaxGrid = 64;
constexpr uint64_t kGridCellsAt = 18;
constexpr uint64_t kGridCellStride = 4;

glm::vec3 colourBytes(const SectionReader& r, uint64_t at, float scale) {
    glm::vec3 c;
    for (int k = 0; k < 3; ++k) c[k] = float(r.readU8(at + k)) * scale / 255.0f;
    return c;
}

/// `p` moved on by `delta` bytes; past 32 bits no read can succeed, so that
/// fails as a read past the section's end.
vrx::Pointer offsetBy(vrx::Pointer p, uint64_t delta) {
    const uint64_t at = uint64_t(p.offset) + delta;
    if (at > std::numeric_limits<uint32_t>::max())
        throw vrx::FormatError("section " + std::to_string(p.section) + ": read past end at " + std::to_string(at));
    return {p.section, static_cast<uint32_t>(at)};
}

std::array<float, 4> readSplits(const SectionReader& r, uint64_t at) {
    std::array<float, 4> s{};
    s[0] = std::max(r.readF32(at + kSplitsAt), 0.0f);
    s[1] = std::max(r.readF32(at + kSplitsAt + 4), s[0]);
    s[2] = std::max(r.readF32(at + kSplitsAt + 8), s[1]);
    s[3] = std::max(std::min(r.readF32(at + kSplitsAt + 12), 1.0f), s[2]);
    return s;
}

void readFog(const SectionReader& r, uint64_t at, scene::Environment& env) {
    const float value56 = r.readF32(at + kValue56At);
    env.value56 = value56;
    env.fogColor = colourBytes(r, at + kFogColourAt, 1.0f);
    env.fogFar = r.readF32(at + kFogFarAt);
    if (env.fogFar == 0.0f) env.fogFar = value56;
    env.fogNear = std::min(env.fogFar - 1.0f, r.readF32(at + kFogNearAt));
    env.waterFogColor = colourBytes(r, at + kWaterFogColourAt, 1.0f);
    env.waterFogFar = r.readF32(at + kWaterFogFarAt);
    if (env.waterFogFar == 0.0f) env.waterFogFar = value56;
    env.waterFogNear = std::min(env.waterFogFar - 1.0f, r.readF32(at + kWaterFogNearAt));
}

void readSettingsTarget(SectionReaderCache& readers, const SectionReader& r, uint64_t at, scene::Environment& env) {
    if (r.readU32(at + kTargetCountAt) == 0) return;
    const std::optional<vrx::Pointer> target = optionalPointer(r, at + kTargetSlot);
    if (!target) return;
    const SectionReader& t = readers.emplace(target->section);
    if (t.readU8(uint64_t(target->offset) + kTargetFlagAt) != 0) env.settingsTarget = t.readU32(target->offset);
}

void readSettingsEntries(SectionReaderCache& readers, const SectionReader& r, uint64_t at, Level& level) {
    const uint32_t count = r.readU32(at + kEntryCountAt);
    if (count == 0 || count > kMaxSettingsEntries) return;
    const std::optional<vrx::Pointer> entries = optionalPointer(r, at + kEntriesSlot);
    if (!entries) return;
    const SectionReader& e = readers.emplace(entries->section);
    requireArray(e, entries->offset, count, kEntryBytes);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t base = entries->offset + kEntryBytes * i;
        SettingsEntry entry;
        entry.flag = e.readU8(base) != 0;
        for (size_t k = 0; k < entry.values.size(); ++k) entry.values[k] = e.readF32(base + kEntryValuesAt + 4 * k);
        entry.last = e.readF32(base + kEntryLastAt);
        level.settingsEntries.push_back(entry);
    }
}

/// The light record an instance names: the first dtpdata section with the
/// id referenced at 72.
std::optional<unsigned> lightRecordOf(const SectionReaderCache& readers, vrx::Pointer instance) {
    const vrx::Drm& drm = readers.drm();
    const std::optional<uint32_t> id =
        referencedId(drm.sections[instance.section], uint64_t(instance.offset) + kLightRecordAt, vrx::section::kDtpData);
    if (!id) return std::nullopt;
    return findSection(drm, vrx::section::kDtpData, *id);
}

glm::vec3 instanceColour(const SectionReader& in, uint64_t at, const SectionReader& record) {
    const float intensity =
        in.readU8(at + kUseIntensityAt) != 0 ? in.readF32(at + kIntensityAt) : record.readF32(kRecordIntensityAt);
    return in.readU8(at + kUseColourAt) != 0 ? colourBytes(in, at + kColourAt, intensity)
                                             : colourBytes(record, kRecordColourAt, intensity);
}

void readSun(const SectionReader& in, uint64_t at, const SectionReader& record, const glm::vec3& colour,
             const glm::vec3& unitOrigin, scene::Environment& env) {
    env.sunAxisZ = readVec3(in, at + kAxisZAt);
    env.sunColor = colour;
    env.sunAxisX = readVec3(in, at + kAxisXAt);
    env.sunAxisY = readVec3(in, at + kAxisYAt);
    env.sunOrigin = unitOrigin;
    env.hasSun = true;
    if (record.readU8(kSunTexturePresentAt) != 0)
        env.sunTextureId = referencedId(record.data(), kSunTextureAt, vrx::section::kTexture).value_or(0);
    for (size_t k = 0; k < env.sunParams.size(); ++k) env.sunParams[k] = record.readF32(kSunParamsAt + 4 * k);
    if (in.readU8(at + kUseSunValuesAt) != 0) {
        env.sunValue96 = in.readF32(at + kSunValue96At);
        env.sunValue100 = in.readF32(at + kSunValue100At);
    }
}

void placeLight(const SectionReader& in, uint64_t at, const SectionReader& record, const glm::vec3& colour,
                scene::Light& light) {
    light.position = readVec3(in, at + kPositionAt);
    light.axisZ = readVec3(in, at + kAxisZAt);
    light.axisX = readVec3(in, at + kAxisXAt);
    light.axisY = readVec3(in, at + kAxisYAt);
    light.colour = colour;
    if (in.readU8(at + kUseRadiusAt) != 0) {
        const float radius = in.readF32(at + kRadiusAt);
        if (radius > 0.0f) light.radius = radius;
    }
    light.enabled = in.readU8(at + kEnabledAt) != 0 ? 1 : 0;
    if (in.readU8(at + kUseZoneAt) != 0) {
        light.zoneInner = in.readF32(at + kZoneInnerAt);
        light.zoneFade = in.readF32(at + kZoneFadeAt);
        light.zoneOffset = record.readF32(kRecordZoneOffsetAt);
    }
}

void readLight(SectionReaderCache& readers, vrx::Pointer instance, const glm::vec3& unitOrigin,
               scene::Environment& env) {
    const std::optional<unsigned> recordSection = lightRecordOf(readers, instance);
    if (!recordSection) return;
    const SectionReader& in = readers.emplace(instance.section);
    const SectionReader& record = readers.emplace(*recordSection);
    const uint64_t at = instance.offset;
    const glm::vec3 colour = instanceColour(in, at, record);
    if (record.readU32(0) == kSunKind) {
        if (!env.hasSun) readSun(in, at, record, colour, unitOrigin, env);
        return;
    }
    std::optional<scene::Light> light = parseLight(readers.drm(), *recordSection);
    if (!light) return;
    placeLight(in, at, record, colour, *light);
    env.lights.push_back(std::move(*light));
}

/// The material section with the id held at `at`, when the file has one.
const vrx::Drm::Section* materialAt(const SectionReaderCache& readers, const SectionReader& r, uint64_t at) {
    const std::optional<unsigned> index = findSection(readers.drm(), vrx::section::kMaterial, r.readU32(at));
    return index ? &readers.drm().sections[*index] : nullptr;
}

/// Step 1 of the water look: the record's material constants when the record
/// is usable (more than 7 of them), else empty.
std::vector<float> usableWaterPass(const SectionReaderCache& readers, const SectionReader& r, uint64_t at,
                                   const MaterialConstants& materialConstants) {
    if ((r.readU32(at + kWaterFlagsAt) & kWaterUsable) == 0) return {};
    if (r.data().idRefType(static_cast<uint32_t>(at + kMaterialAt)) != vrx::section::kMaterial) return {};
    const vrx::Drm::Section* material = materialAt(readers, r, at + kMaterialAt);
    if (!material) return {};
    std::vector<float> constants = materialConstants(*material);
    if (constants.size() < kWaterPassConstants) return {};
    return constants;
}

/// One word of intro list B's object at the index held at `indexAt`.
std::optional<float> introWord(const IntroContext& context, vrx::Pointer indexAt) {
    uint32_t word = 0;
    if (!readIntroWords(context, indexAt, std::span<uint32_t>(&word, 1))) return std::nullopt;
    return std::bit_cast<float>(word);
}

/// Steps 3 and 4 of the water look, stopping at the first failing condition.
void readWaterRest(IntroContext& context, vrx::Pointer record, const MaterialConstants& materialConstants,
                   scene::Environment& env) {
    const SectionReaderCache& readers = context.readers;
    const SectionReader& r = context.readers.emplace(record.section);
    const uint64_t at = record.offset;
    if (r.readU8(at + kMustBeZeroAt) != 0) return;
    std::array<uint32_t, 3> origin{};
    if (!readIntroWords(context, offsetBy(record, kOriginIndexAt), origin)) return;
    env.waterOrigin = {std::bit_cast<float>(origin[0]), std::bit_cast<float>(origin[1]), std::bit_cast<float>(origin[2])};
    const std::optional<float> heightA = introWord(context, offsetBy(record, kHeightAIndexAt));
    if (!heightA) return;
    env.waterHeightA = *heightA;
    const std::optional<float> heightB = introWord(context, offsetBy(record, kHeightBIndexAt));
    if (!heightB) return;
    env.waterHeightB = *heightB;

    const std::optional<unsigned> grid = findSection(readers.drm(), vrx::section::kDtpData, r.readU32(at + kGridIdAt));
    if (!grid) return;
    const vrx::Drm::Section* second = materialAt(readers, r, at + kSecondMaterialAt);
    if (!second) return;
    const std::vector<float> secondConstants = materialConstants(*second);
    const SectionReader& g = context.readers.emplace(*grid);
    const int32_t n = g.readI32(0);
    if (n < kMinGrid || n > kMaxGrid || secondConstants.empty()) return;

    std::vector<uint8_t> cells(size_t(n) * size_t(n));
    for (size_t k = 0; k < cells.size(); ++k) cells[k] = g.readU8(kGridCellsAt + kGridCellStride * k);
    env.waterGrid = std::move(cells);
    env.waterVector64 = readVec3(r, at + kWaterVectorAt);
    env.waterValue80 = r.readF32(at + kWaterValue80At);
    env.waterValue140 = r.readF32(at + kWaterValue140At);
    for (size_t k = 0; k < env.waterValues.size(); ++k) env.waterValues[k] = r.readF32(at + kWaterValuesAt[k]);
    env.waterSecondConstant = secondConstants[0];
    env.waterGridSize = n;
    env.waterFlag240 = r.readU8(at + kWaterFlag240At) != 0;
}

} // namespace

void readLevelSettings(SectionReaderCache& readers, vrx::Pointer record, Level& level) {
    const SectionReader& r = readers.emplace(record.section);
    const uint64_t at = record.offset;
    scene::Environment& env = level.environment;
    env.present = true;
    readFog(r, at, env);
    env.scaledColor = colourBytes(r, at + kScaledColourAt, r.readF32(at + kColourScaleAt));
    env.splits = readSplits(r, at);
    readSettingsTarget(readers, r, at, env);
    for (size_t k = 0; k < env.settingsWords.size(); ++k) env.settingsWords[k] = r.readU32(at + kSettingsWordsAt[k]);
    env.value144 = r.readF32(at + kValue144At);
    env.value140 = r.readF32(at + kValue140At);

    level.settingsWord660 = r.readU16(at + kWord660At);
    if (const std::optional<vrx::Pointer> flagRecord = optionalPointer(r, at + kFlagRecordSlot))
        level.settingsFlag692 =
            readers.emplace(flagRecord->section).readU8(uint64_t(flagRecord->offset) + kFlagRecordByteAt) != 0;
    level.settingsWord448 = r.readU32(at + kWord448At);
    readSettingsEntries(readers, r, at, level);
    level.settingsWord656 = r.readU16(at + kWord656At);
}

void readUnitLights(SectionReaderCache& readers, vrx::Pointer slots, uint32_t count, const glm::vec3& unitOrigin,
                    scene::Environment& environment) {
    const SectionReader& list = readers.emplace(slots.section);
    requireArray(list, slots.offset, count, 4);
    for (uint32_t k = 0; k < count; ++k) {
        const std::optional<vrx::Pointer> instance = optionalPointer(list, slots.offset + 4 * uint64_t(k));
        if (instance) readLight(readers, *instance, unitOrigin, environment);
    }
}

void readUnitWater(IntroContext& context, vrx::Pointer records, uint32_t count,
                   const MaterialConstants& materialConstants, scene::Environment& environment) {
    if (count == 0 || count > kMaxWaterRecords) return;
    const SectionReader& r = context.readers.emplace(records.section);
    for (uint32_t i = 0; i < count; ++i) {
        const vrx::Pointer record = offsetBy(records, kWaterRecordBytes * i);
        const std::vector<float> pass = usableWaterPass(context.readers, r, record.offset, materialConstants);
        if (pass.empty()) continue;
        std::copy_n(pass.begin(), kWaterPassConstants, environment.waterPass.begin());
        readWaterRest(context, record, materialConstants, environment);
        return;
    }
}

} // namespace qz::formats
