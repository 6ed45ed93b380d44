#include "support/sample/SampleBedroom.h"

#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"
#include "support/audio/AudioPlex.h"
#include "support/game/WorldUnits.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/level/UnitCollision.h"
#include "support/sample/FxSample.h"
#include "support/scene/ModelFile.h"
#include "support/ui/PdaMap.h"

namespace qz::testkit {
namespace {

constexpr uint16_t kPlayerObjectId = 5; ///< "player" in the sample object list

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

void addFrontEndText(std::vector<std::optional<std::string>>& strings) {
    if (strings.size() < 1308) strings.resize(1308);
    strings[1077] = "WEAPONS";
    strings[1083] = "New outfit unlocked";
    strings[1100] = "COLLECTIBLES";
    strings[1101] = "SUPPLIES";
    strings[1235] = "GEAR";
    strings[1251] = "Treasures";
    strings[1252] = "Relics";
    strings[1274] = "Health Packs";
    strings[1307] = "The trail begins";
}

void addSampleBedroom(SampleInstall& install) {
    LevelUnitRecord bedroom;
    IntroRecord player;
    player.objectId = kPlayerObjectId;
    player.uid = 1;
    IntroRecord treasure;
    treasure.objectId = uint16_t(sample::kTreasureId);
    treasure.uid = sample::kBedroomTreasureUid;
    treasure.position = {sample::kBedroomTreasureAt[0], sample::kBedroomTreasureAt[1], sample::kBedroomTreasureAt[2]};
    bedroom.introsA = {player, treasure};
    ComposedLevelUnit unit = composeLevelUnit(bedroom);
    addUnitCollision(unit, WorldUnitRecord::floorCollision());
    install.bigfile.push_back({std::string("pc-w\\") + sample::kBedroomUnit + ".drm", writeDrm(unit.file)});
    install.bigfile.push_back({sample::kBedroomMap, pdaMapFile(bedroomMap())});
    install.bigfile.push_back(
        {std::string("pc-w\\audio\\streams\\") + sample::kBedroomHintLine + ".mul", voiceStream(330.0f)});
    install.bigfile.push_back(
        {std::string("pc-w\\audio\\streams\\") + sample::kBedroomAnswerLine + ".mul", voiceStream(440.0f)});
    install.bigfile.push_back({sample::kGrapplePreview, writeModelFile(sampleRunnerModel())});
}

} // namespace qz::testkit
