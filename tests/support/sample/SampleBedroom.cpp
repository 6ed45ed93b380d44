#include "support/sample/SampleBedroom.h"

#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"
#include "support/audio/AudioPlex.h"
#include "support/game/WorldUnits.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/level/UnitCollision.h"
#include "support/sample/FxSample.h"
#include "support/sample/SampleGround.h"
#include "support/sample/SampleUnit.h"
#include "support/script/ScriptAssembler.h"
#include "support/scene/ModelFile.h"
#include "support/ui/PdaMap.h"

#include <bit>
#include <utility>

namespace qz::testkit {
namespace {

namespace sa = script;


// The hint object's script: the unit's program holds a "globalsref" and a
// "uipopupmgr" class for their natives, the global class that keeps the
// help condition, and the object's class, whose body (run when the object
// is made) names the puzzle and raises a training popup.
constexpr uint32_t kGlobalsRefClass = 1262;
constexpr uint32_t kPopupMgrClass = 1263;
constexpr uint32_t kHintsClass = 1264;
constexpr uint32_t kHintObjectClass = 1265;
constexpr int kGlobalsRefIndex = 0, kPopupMgrIndex = 1;
constexpr uint16_t kGlobalsField = 4;   ///< the object's globalsref field
constexpr uint16_t kHintsUidField = 12; ///< where the global instance's uid is kept
constexpr uint16_t kConditionField = 8; ///< the global instance's help condition

sa::ClassDef nativeClass(uint32_t id, const char* name, std::vector<uint16_t> params, uint8_t resultType) {
    sa::ClassDef c;
    c.id = id;
    c.name = name;
    c.functions = {sa::nativeFunction(0, std::move(params), resultType)};
    return c;
}

sa::ClassDef hintsClass() {
    sa::ClassDef c;
    c.id = kHintsClass;
    c.name = "sample_hints";
    c.fields = {sa::member(4, kConditionField)};
    return c;
}

sa::ClassDef hintObjectClass() {
    sa::ClassDef c;
    c.id = kHintObjectClass;
    c.name = "sample_hint_object";
    sa::MemberDef globals = sa::member(0x8B, kGlobalsField);
    globals.typeRecord = true;
    globals.recordTypeId = kGlobalsRefClass;
    globals.elementTypeId = kHintsClass;
    c.fields = {globals, sa::member(1, kHintsUidField)};
    const std::vector<sa::Word> code = {
        // hintsUid = globals.instance(); the global instance's condition = "hint_07"
        sa::op(0x0F, kHintsUidField), sa::op(0x0F, kGlobalsField), sa::op(0x69),
        sa::pointer(sa::function(0, kGlobalsRefIndex)), sa::op(0x10, kHintsUidField), sa::op(0x14, kConditionField),
        sa::op(5), sa::text(sample::kBedroomHint), sa::op(0x2F),
        // the training popup: text, for its seconds
        sa::op(2), sa::plain(std::bit_cast<uint32_t>(sample::kBedroomPopupSeconds)), sa::op(3, 0),
        sa::op(3, sample::kBedroomPopupText), sa::op(0x0F, kGlobalsField), sa::op(0x69),
        sa::pointer(sa::function(0, kPopupMgrIndex)), sa::op(0x7B)};
    c.functions = {sa::body(code)};
    return c;
}

/// A short mono voice line at `hz` (0.5 s at 22050 Hz).
std::vector<uint8_t> voiceStream(float hz) {
    MulHeaderSpec h;
    h.sampleRate = 22050;
    h.numSamples = 11025;
    h.channels = 1;
    h.volL[0] = h.volR[0] = 1.0f;
    h.mediaLength = 11025;
    return writeMul(h, mulSoundPackets({imaEncode(ImaCoding::Mul, sineSamples(11025, hz, 22050, 8000))}, 64));
}

/// The floor's PDA map: the 40 x 40 floor as two triangles.
PdaMapSpec bedroomMap() {
    PdaMapSpec m;
    m.corner0 = {-2000, -2000, 0};
    m.corner1 = {2000, 2000, 400};
    m.vertices = {{-2000, -2000, 0}, {2000, -2000, 0}, {2000, 2000, 0}, {-2000, 2000, 0}};
    m.triangles = {{0, 1, 2}, {0, 2, 3}};
    return m;
}

} // namespace

std::vector<DrmSection> bedroomVoiceSections() {
    std::vector<DrmSection> sections;
    PlexBuilder hint;
    sections.push_back(hint.section(sample::kBedroomHintVoice, hint.assignment(hint.stream(sample::kBedroomHintLine), {})));
    PlexBuilder answer;
    sections.push_back(
        answer.section(sample::kBedroomAnswerVoice, answer.assignment(answer.stream(sample::kBedroomAnswerLine), {})));
    return sections;
}

/// The PDA pages' captions, titles and descriptions.
constexpr std::pair<int, const char*> kPdaTexts[] = {
    {76, "UZI"}, {77, "SHOTGUN"}, {78, "ASSAULT RIFLE"}, {79, "SPEARGUN"}, {80, "TRANQUILIZER"},
    {81, "VUZOVOZIVU"}, {1072, "RELIC"}, {1073, "TREASURES"}, {1074, "MAP"}, {1075, "STATISTICS"},
    {1076, "WEAPONS"}, {1077, "COLLECTIBLES"}, {1078, "HINT"}, {1081, "JOURNAL"}, {1082, "CHAPTERS"},
    {1085, "The map of the area you are in."}, {1086, "The weapons you can carry."},
    {1087, "What you have found so far."}, {1088, "Your notes."}, {1089, "Play a chapter again."},
    {1091, "Press select for a hint."}, {1092, "Press select again for the answer."},
    {1093, "NO MAP OF THIS AREA"}, {1100, "WEAPONS"}, {1101, "SUPPLIES"}, {1102, "AMMO "},
    {1103, "EQUIPPED "}, {1104, "EQUIP"}, {1144, "JOURNAL"}, {1235, "GEAR"},
    {1236, "What keeps you going."}, {1237, "The tools of the trade."}, {1238, "Every weapon you know."},
    {1239, "The treasures of each chapter."}, {1241, "PISTOLS"}, {1242, "Twin pistols, never empty."},
    {1243, "Fast and light."}, {1244, "Close and loud."}, {1245, "Far and steady."},
    {1246, "Puts them to sleep."}, {1247, "Works under water."}, {1248, "GRENADES"},
    {1249, "Throw and take cover."}, {1250, "The hammer of legend."}, {1251, "Treasures"}, {1252, "Relics"},
    {1260, "GRAPPLE"}, {1261, "Swing, pull and climb."}, {1262, "LIGHT"}, {1263, "Lights the dark."},
    {1264, "BINOCULARS"}, {1265, "See far."}, {1266, "TANKS"}, {1267, "Breathe under water."},
    {1268, "PDA"}, {1269, "This device."}, {1270, "GAUNTLET"}, {1271, "BELT"}, {1272, "A strong grip."},
    {1273, "Carries more."}, {1274, "Health Packs"}, {1275, "Heals you."},
};

void addFrontEndText(std::vector<std::optional<std::string>>& strings) {
    if (strings.size() < 1308) strings.resize(1308);
    for (const auto& [id, caption] : kPdaTexts) strings[size_t(id)] = std::string(caption);
    for (int i = 0; i < 7; ++i) {
        strings[size_t(1145 + i)] = "ENTRY " + std::to_string(i + 1);
        strings[size_t(1190 + i)] = "Journal entry " + std::to_string(i + 1) + ": notes on the mansion.";
        strings[size_t(1253 + i)] = "CHAPTER " + std::to_string(i + 1);
    }
    strings[1083] = "New outfit unlocked";
    strings[1307] = "The trail begins";
    if (strings.size() <= size_t(sample::kBedroomPopupText)) strings.resize(size_t(sample::kBedroomPopupText) + 1);
    strings[size_t(sample::kBedroomPopupText)] = "Press the hint key when you are stuck";
}

void addSampleBedroom(SampleInstall& install) {
    LevelUnitRecord bedroom;
    IntroRecord player;
    player.objectId = sample::kPlayerObjectId;
    player.uid = 1;
    IntroRecord treasure;
    treasure.objectId = uint16_t(sample::kTreasureId);
    treasure.uid = sample::kBedroomTreasureUid;
    treasure.position = {sample::kBedroomTreasureAt[0], sample::kBedroomTreasureAt[1], sample::kBedroomTreasureAt[2]};
    IntroRecord hints;
    hints.objectId = uint16_t(sample::kHintObjectId);
    hints.uid = sample::kBedroomHintUid;
    hints.position = {-200.0f, 0.0f, 0.0f};
    hints.value124 = kHintObjectClass;
    bedroom.introsA = {player, treasure, hints};
    sa::Assembly scripts = sa::assemble({nativeClass(kGlobalsRefClass, "globalsref", {}, 11),
                                         nativeClass(kPopupMgrClass, "uipopupmgr", {1, 1, 1}, 0), hintsClass(),
                                         hintObjectClass()},
                                        {DrmSection{}, DrmSection{}});
    // The script sections follow the unit's own section and one data
    // section, as their pointers name them from section 2 on.
    DrmSection data;
    data.id = 1266;
    data.data.assign(4, 0);
    bedroom.sections.push_back(std::move(data));
    for (size_t i = 2; i < scripts.file.sections.size(); ++i)
        bedroom.sections.push_back(std::move(scripts.file.sections[i]));
    const UnitCollisionRecord collision = WorldUnitRecord::floorCollision();
    addCollisionGround(bedroom, collision, groundLook(9780, {150, 110, 85}, {200, 190, 165}));
    ComposedLevelUnit unit = composeLevelUnit(bedroom);
    addUnitCollision(unit, collision);
    install.bigfile.push_back({std::string("pc-w\\") + sample::kBedroomUnit + ".drm", writeDrm(unit.file)});
    install.bigfile.push_back({sample::kBedroomMap, pdaMapFile(bedroomMap())});
    install.bigfile.push_back(
        {std::string("pc-w\\audio\\streams\\") + sample::kBedroomHintLine + ".mul", voiceStream(330.0f)});
    install.bigfile.push_back(
        {std::string("pc-w\\audio\\streams\\") + sample::kBedroomAnswerLine + ".mul", voiceStream(440.0f)});
    install.bigfile.push_back({sample::kGrapplePreview, writeModelFile(sampleRunnerModel())});
    // The hint object only carries the hints' script.
    addNeverDrawnObject(install, sample::kHintObjectId, "sample_hint_object", 9320);
}

} // namespace qz::testkit
