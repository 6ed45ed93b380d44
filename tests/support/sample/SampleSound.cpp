// The sample install's game sound: the general bank's waves and voice
// line, Vessra's and the motorcycle's definitions, and the sound unit with
// its sfx markers, reverb zone and speaker.
#include "support/sample/SampleSound.h"

#include "support/audio/AudioBank.h"
#include "support/audio/AudioPlex.h"
#include "support/level/UnitCollision.h"
#include "support/sample/SampleAudio.h"
#include "support/sample/SampleGround.h"
#include "support/sample/SampleProps.h"
#include "support/sample/SampleUnit.h"
#include "support/script/ScriptAssembler.h"

#include <bit>
#include <stdexcept>

namespace qz::testkit {
namespace {

namespace sa = script;

constexpr uint32_t kReverbClass = 610;  ///< "reverb"
constexpr uint32_t kSoundClass = 611;   ///< "sound"
constexpr uint32_t kSpeakerClass = 612; ///< "sample_speaker"
constexpr int kReverbIndex = 0;         ///< positions among the unit's classes
constexpr int kSoundIndex = 1;
constexpr uint16_t kReverbField = 12;   ///< named references: two words each
constexpr uint16_t kSoundField = 20;
constexpr uint16_t kAnchorField = 28;
constexpr uint32_t kMarkerSectionId = 960;
constexpr unsigned kMarkerSection = 1;  ///< the marker section's index in the unit file

IntroRecord placed(uint16_t object, int32_t uid, const float (&at)[3], uint32_t classId) {
    IntroRecord r;
    r.position = {at[0], at[1], at[2]};
    r.objectId = object;
    r.uid = uid;
    r.value124 = classId;
    return r;
}

sa::ClassDef reverbClass() {
    sa::ClassDef c;
    c.id = kReverbClass;
    c.name = "reverb";
    c.functions = {sa::nativeFunction(0), sa::nativeFunction(1)};
    return c;
}

sa::ClassDef soundClass() {
    sa::ClassDef c;
    c.id = kSoundClass;
    c.name = "sound";
    c.functions = {sa::nativeFunction(0), sa::nativeFunction(1, {1}), sa::nativeFunction(2, {1}),
                   sa::nativeFunction(3, {1})};
    return c;
}

/// The speaker: its body waits two ticks, then reverb.set() on its reverb
/// field and sound.method3(anchor) on its sound field.
sa::ClassDef speakerClass() {
    std::vector<uint32_t> words;
    for (size_t i = 1; i < sample::kSoundReverb.size(); ++i) words.push_back(std::bit_cast<uint32_t>(sample::kSoundReverb[i]));
    sa::ClassDef c;
    c.id = kSpeakerClass;
    c.name = "sample_speaker";
    c.fields = {sa::member(10, kReverbField, sa::named(std::bit_cast<uint32_t>(sample::kSoundReverb[0]), std::nullopt, words)),
                sa::member(10, kSoundField, sa::named(plex::kReference, std::nullopt, {0})),
                sa::member(3, kAnchorField, sa::inPlace(uint32_t(sample::kSpeakerUid)), 51)};
    c.functions = {sa::body({sa::op(0x7C), sa::op(0x7C), sa::op(0x0F, kReverbField), sa::op(0x69),
                             sa::pointer(sa::function(1, kReverbIndex)), sa::op(0x10, kAnchorField),
                             sa::op(0x0F, kSoundField), sa::op(0x69), sa::pointer(sa::function(3, kSoundIndex)),
                             sa::op(0x7B)})};
    return c;
}

/// Points the sound field's named record (word 1: a Reference node) at a
/// data word holding kVoiceLine, appended to the class's section.
void completeSoundRecord(sa::Assembly& scripts, int classIndex) {
    const sa::ClassLayout& layout = scripts.layouts[size_t(classIndex)];
    DrmSection& section = scripts.file.sections[layout.section];
    const auto target = [&](uint32_t slot) {
        for (const auto& [s, t] : section.localPointers)
            if (s == slot) return t;
        throw std::logic_error("testkit: the speaker's sound field has no named record");
    };
    const uint32_t record = target(target(layout.memberEntries[1] + 16));
    while (section.data.size() % 4) section.data.push_back(0);
    const auto data = uint32_t(section.data.size());
    for (int k = 0; k < 4; ++k) section.data.push_back(uint8_t(sample::kVoiceLine >> (8 * k)));
    section.localPointers.emplace_back(record + 4, data);
}

/// One 24-byte ref record at `at`.
void writeRef(PlexBuilder& b, uint32_t at, uint32_t mode, uint32_t action, bool repeat, uint32_t word,
              std::optional<uint32_t> indices = std::nullopt) {
    b.u32(at, mode << 1 | action << 3);
    b.f32(at + 4, sample::kLoopMarkerRadius);
    b.u32(at + 12, repeat ? 1 : 0);
    b.u32(at + 16, word);
    if (indices) b.pointer(at + 20, *indices);
}

/// A marker record with one sound and `refs` ref records; returns its offset.
uint32_t marker(PlexBuilder& b, const float (&at)[3], uint32_t id, uint32_t sound, uint32_t refs, uint32_t refsAt) {
    const uint32_t m = b.alloc(64);
    b.f32(m, at[0]);
    b.f32(m + 4, at[1]);
    b.f32(m + 8, at[2]);
    b.u32(m + 32, id);
    const uint32_t slots = b.alloc(4);
    b.pointer(slots, sound);
    b.pointer(m + 40, slots);
    b.u32(m + 44, 1);
    b.u32(m + 48, refs);
    b.pointer(m + 56, refsAt);
    return m;
}

/// The marker section: the marker list (at the returned offset) and the
/// two markers with their sounds and refs.
DrmSection markerSection(uint32_t& list) {
    PlexBuilder b;
    const uint32_t index0 = b.alloc(4); // sound index 0, shared by every start and stop
    const uint32_t toneRef = b.alloc(24);
    writeRef(b, toneRef, 0, 0, false, 1u << 16, index0);
    const uint32_t loopRefs = b.alloc(72);
    writeRef(b, loopRefs, 1, 0, true, 1u << 16, index0);
    writeRef(b, loopRefs + 24, 2, 1, true, 1u << 16, index0);
    writeRef(b, loopRefs + 48, 1, 2, false, sample::kMarkerMusicVar | 1u << 8);
    const uint32_t tone = marker(b, sample::kSoundSpawn, sample::kToneMarkerId, b.wave(sample::kGeneralTone), 1, toneRef);
    const uint32_t loop = marker(b, sample::kLoopMarkerAt, sample::kLoopMarkerId, b.wave(sample::kGeneralLoop), 3, loopRefs);
    list = b.alloc(8);
    b.pointer(list, tone);
    b.pointer(list + 4, loop);
    return b.section(kMarkerSectionId, b.silence(0));
}

} // namespace

std::vector<DrmSection> generalBankSounds() {
    std::vector<DrmSection> sections;
    sections.push_back(waveDrmSection(sample::kGeneralTone, pcmWave(48000, sineSamples(12000, 440, 48000, 12000))));
    sections.push_back(waveDrmSection(
        sample::kGeneralLoop,
        writeWaveSection(48000, 0, 4800, 0,
                         writeFsb4({.samples = {{.name = "general_loop",
                                                 .lengthSamples = 4800,
                                                 .data = pcm16Bytes(sineSamples(4800, 250, 48000, 8000)),
                                                 .defaultRate = 48000}}}))));
    PlexBuilder voice;
    sections.push_back(voice.section(sample::kVoiceLine, voice.assignment(voice.stream(sample::kStreamName), {})));
    return sections;
}

DrmSection loopSoundSection(uint32_t id) {
    PlexBuilder b;
    return b.section(id, b.wave(sample::kGeneralLoop));
}

LevelUnitRecord sampleSoundUnit() {
    LevelUnitRecord u;
    u.unitOrigin = {sample::kSoundOrigin[0], sample::kSoundOrigin[1], sample::kSoundOrigin[2]};
    u.introsA = {placed(sample::kPlayerObjectId, sample::kSoundPlayerUid, sample::kSoundSpawn, 0),
                 placed(uint16_t(sample::kSpeakerObjectId), sample::kSpeakerUid, sample::kSpeakerAt, kSpeakerClass)};
    uint32_t list = 0;
    u.sections.push_back(markerSection(list));
    sa::Assembly scripts = sa::assemble({reverbClass(), soundClass(), speakerClass()}, {DrmSection{}, DrmSection{}});
    completeSoundRecord(scripts, 2);
    for (size_t i = 2; i < scripts.file.sections.size(); ++i) u.sections.push_back(std::move(scripts.file.sections[i]));
    return u;
}

namespace {

/// A floor 6000 x 6000 at height 0 around the spawn. The collision reader
/// moves it by the unit's origin, the intros are not moved: it is written
/// less the origin.
UnitCollisionRecord soundCollision() {
    UnitCollisionRecord c;
    c.modelFlags = {0};
    const glm::vec3 origin(sample::kSoundOrigin[0], sample::kSoundOrigin[1], sample::kSoundOrigin[2]);
    c.groups = {TerrainGroupRecord{.model = 0, .mesh = squareFloor(-origin, 3000.0f)}};
    return c;
}

} // namespace

void addSampleSound(SampleInstall& install) {
    const UnitCollisionRecord collision = soundCollision();
    LevelUnitRecord record = sampleSoundUnit();
    addCollisionGround(record, collision, groundLook(9770, {170, 160, 175}, {140, 125, 150}));
    ComposedLevelUnit unit = composeLevelUnit(record);
    if (unit.file.sections.size() <= kMarkerSection || unit.file.sections[kMarkerSection].id != kMarkerSectionId)
        throw std::logic_error("testkit: the sound unit's markers are not its section 1");
    // The unit data's marker block: the count at +172 and the list at +176.
    uint32_t list = 0;
    markerSection(list);
    DrmSection& general = unit.file.sections[0];
    const uint32_t block = unit.layout.unitData.offset;
    for (int k = 0; k < 4; ++k) general.data[block + 172 + k] = uint8_t(2u >> (8 * k));
    general.crossPointers.push_back({block + 176, kMarkerSection, list});
    addUnitCollision(unit, collision);
    install.bigfile.push_back({sample::kSoundUnit, writeDrm(unit.file)});
    appendObjectListEntry(install, sample::kSpeakerObjectId, sample::kSpeakerName);
    // The speaker: a cabinet with its cone's rim on the front (-y, towards the spawn).
    ObjectData speaker;
    speaker.objectId = sample::kSpeakerObjectId;
    speaker.baseId = 7640;
    const std::vector<PropBox> cabinet = {{{-25, -20, 0}, {25, 20, 90}}, {{-15, -24, 45}, {15, -20, 75}}};
    install.bigfile.push_back({std::string("pc-w\\") + sample::kSpeakerName + ".drm",
                               writeDrm(propObjectFile(speaker, 7650, cabinet, {70, 65, 60}))});
}

} // namespace qz::testkit
