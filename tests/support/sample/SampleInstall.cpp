#include "support/sample/SampleInstall.h"

#include "support/sample/SampleBedroom.h"

#include "support/archive/BankList.h"
#include "support/archive/Drm.h"
#include "support/sample/FxSample.h"
#include "support/scene/LightRecord.h"
#include "support/archive/LocalText.h"
#include "support/archive/ObjectData.h"
#include "support/archive/RawImage.h"
#include "support/sample/SampleAnim.h"
#include "support/sample/SampleAudio.h"
#include "support/sample/SampleCine.h"
#include "support/sample/SampleCourse.h"
#include "support/sample/SampleRange.h"
#include "support/sample/SampleTrack.h"
#include "support/sample/SampleEnemies.h"
#include "support/sample/SampleObjects.h"
#include "support/sample/SampleProps.h"
#include "support/sample/SampleSinking.h"
#include "support/sample/SampleMovies.h"
#include "support/sample/SampleMenu.h"
#include "support/sample/SampleSound.h"
#include "support/sample/SampleUnit.h"
#include "support/sample/SampleWeather.h"
#include "support/ui/UiArt.h"
#include "support/scene/LitPrograms.h"
#include "support/scene/PropModel.h"
#include "support/scene/ShaderLib.h"

#include <cmath>
#include <string_view>

namespace qz::testkit {
namespace {

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

LightRecord sampleLight(uint32_t kind) {
    LightRecord light;
    light.kind = kind;
    light.radius = 12.0f;
    light.intensity = 2.0f;
    light.params = {0.25f, 0.5f, 0.75f};
    light.colour = {255, 200, 120};
    for (size_t i = 0; i < light.ramp.size(); ++i) light.ramp[i] = 1.0f - float(i) / 254.0f;
    light.shadow = 1;
    return light;
}

/// The crate's two models, wooden boxes drawn with the lit programs (which
/// the file carries): model 0 closed, its lid on; model 1 open, its lid
/// standing behind it.
std::vector<DrmSection> crateLook() {
    constexpr uint32_t kMaterial = 4010, kTexture = 4011;
    const PropBox body{{-0.6f, -0.6f, 0.0f}, {0.6f, 0.6f, 1.0f}};
    ModelFile f;
    f.textures = {ModelTexture{kTexture, groundTexture(GroundKind::Floor, {165, 120, 70}, kTexture)}};
    f.shaderLibs = lit::libraries();
    f.materials = {groundMaterial(kMaterial, kTexture)};
    f.models = {ModelResource{4001, boxModel({body, {{-0.65f, -0.65f, 1.0f}, {0.65f, 0.65f, 1.15f}}}, kMaterial)},
                ModelResource{4002, boxModel({body, {{-0.65f, 0.6f, 0.0f}, {0.65f, 0.75f, 1.3f}}}, kMaterial)}};
    return composeModelFile(f).sections;
}

void addObjects(SampleInstall& install) {
    std::vector<std::pair<unsigned, std::string>> objects = {
        {sample::kCrateId, "Sample_Crate"}, {sample::kLampId, "Sample_Lamp"}, {sample::kRunnerId, "Sample_Runner"}};
    for (auto& projectile : sampleProjectiles()) objects.push_back(std::move(projectile));
    for (auto& weapon : sampleRangeObjects()) objects.push_back(std::move(weapon));
    install.bigfile.push_back({sample::kObjectList, bytesOf(writeObjectList(objects))});

    ObjectData crate;
    crate.objectId = 1;
    crate.baseId = 100;
    crate.flags = 0x00000005;
    crate.animations = {{10, "idle"}, {11, "open"}, {-2, std::nullopt}};
    crate.models = {{200, 4001}, {201, 4002}};
    DrmFile crateFile = objectDrm(crate);
    crateFile.dependencies = {"sample_lamp"};
    DrmSection shaders;
    shaders.type = 9;
    shaders.id = 300;
    shaders.data = writeShaderLib(1, {ShaderLibRecord{1, 0, 0x1122334455667788ull, {0x00, 0x03, 0xFE, 0xFF}, std::nullopt},
                                      std::nullopt,
                                      ShaderLibRecord{2, 3, 0x8877665544332211ull, {0x01, 0x03, 0xFF, 0xFF}, std::nullopt}});
    crateFile.sections.push_back(std::move(shaders));
    for (DrmSection& s : crateLook()) crateFile.sections.push_back(std::move(s));
    // Stored as a zlib CDRM container, as the game stores most files.
    install.bigfile.push_back({sample::kCrate, packCdrm(writeDrm(crateFile), 4096)});

    ObjectData lamp;
    lamp.objectId = 2;
    lamp.baseId = 110;
    DrmFile lampFile = objectDrm(lamp);
    lampFile.sections.push_back(lightSection(sampleLight(0), 120));
    LightRecord cookie = sampleLight(1);
    cookie.cookiePresent = 1;
    cookie.cookieId = 0;
    cookie.cookieParams = {2.0f, 0.0f, 0.5f, 0.0f};
    lampFile.sections.push_back(lightSection(cookie, 121));
    install.bigfile.push_back({sample::kLamp, writeDrm(lampFile)});

    install.bigfile.push_back({sample::kRunner, packCdrm(writeModelFile(sampleRunnerModel()), 4096)});
}

/// The localized name (text id) of entry `i` of general bank list `list`:
/// the extras show the lists 4 to 7 and 9 as galleries named by these.
constexpr uint32_t galleryText(unsigned list, unsigned i) { return 4000 + list * 10 + i; }

void addGeneralBank(SampleInstall& install) {
    BankSection bank;
    for (unsigned list : {4u, 5u, 6u, 7u}) {
        BankList l{list, 28, {}};
        for (unsigned i = 0; i < 3; ++i)
            l.records.push_back({galleryText(list, i), int32_t(i) - 1,
                                 BankString{"bank" + std::to_string(list) + "_" + std::to_string(i)}});
        bank.lists.push_back(l);
    }
    BankList sounds{9, 24, {}};
    sounds.records.push_back({galleryText(9, 0), 7, BankString{"ambience"}, BankString{"ambience_alt"}});
    sounds.records.push_back({galleryText(9, 1), 8, BankString{"footsteps"}, std::nullopt});
    bank.lists.push_back(sounds);

    DrmFile file;
    DrmSection general; // section 0: the bank list lives in the first dtpdata of id 36
    general.type = 0;
    general.id = 1;
    general.data = std::vector<uint8_t>(16, 0);
    file.sections.push_back(general);
    file.sections.push_back(writeBankSection(bank));
    addUiArt(file); // the game font and the UI sprites
    for (DrmSection& s : generalBankSounds()) file.sections.push_back(std::move(s)); // game sound's waves and voice line
    for (DrmSection& s : bedroomVoiceSections()) file.sections.push_back(std::move(s)); // the bedroom's hint and answer

    addMenuArt(file);                                                   // the rings, slots and pages
    for (DrmSection& s : menuSoundSections()) file.sections.push_back(std::move(s)); // the menu sounds
    install.bigfile.push_back({sample::kGeneralBank, writeDrm(file)});
}

std::vector<uint8_t> localsFor(unsigned language, std::string_view title) {
    LocalsFile file;
    file.header = 0x00010000 | language;
    file.strings = {std::string(title), std::string("New Game"), std::nullopt, std::nullopt,
                    std::string("\xC3\xA9p\xC3\xA9\x65")};
    addUiText(file.strings); // the loading screens' titles and descriptions
    addFrontEndText(file.strings); // the pickup names, the PDA pages' titles, the outfit notice

    addMenuText(file.strings, language); // the menu screens' captions, the notices
    // The galleries' entries.
    for (unsigned list : {4u, 5u, 6u, 7u, 9u})
        for (unsigned i = 0; i < 3; ++i) {
            if (file.strings.size() <= galleryText(list, i)) file.strings.resize(galleryText(list, i) + 1);
            file.strings[galleryText(list, i)] = "Gallery " + std::to_string(list) + " entry " + std::to_string(i + 1);
        }
    return writeLocals(file);
}

void addLocalText(SampleInstall& install) {
    for (unsigned language = 0; language < 13; ++language)
        install.bigfile.push_back({sample::kLocals, localsFor(language, "Cairnrunner: Deepmarch"), 1u << language});
    install.patch.push_back({sample::kLocals, localsFor(0, sample::kPatchedTitle), 1u});
}

std::vector<uint8_t> gradient(uint32_t width, uint32_t height) {
    std::vector<uint8_t> stored;
    stored.reserve(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            stored.push_back(uint8_t(255 * y / (height - 1)));        // blue
            stored.push_back(uint8_t(128 + 127 * std::sin(x * 0.2))); // green
            stored.push_back(uint8_t(255 * x / (width - 1)));         // red
            stored.push_back(0);                                      // ignored
        }
    return stored;
}

void addImages(SampleInstall& install) {
    install.bigfile.push_back({std::string("pc-w\\image\\") + sample::kTitleImage + ".raw",
                               writeRawImage({sample::kTitleWidth, sample::kTitleHeight,
                                              gradient(sample::kTitleWidth, sample::kTitleHeight)})});
    // The first sector of part 1: the archive reader must find it in bigfile.001.
    ArchiveRecord loading{std::string("pc-w\\image\\") + sample::kLoadingImage + ".raw",
                          writeRawImage({16, 9, gradient(16, 9)})};
    loading.sector = uint32_t(0x7FF00000 / 2048);
    install.bigfile.push_back(std::move(loading));
}

} // namespace

SampleInstall makeSampleInstall() {
    SampleInstall install;
    addObjects(install);
    addSampleUnit(install);
    addGeneralBank(install);
    addLocalText(install);
    addImages(install);
    addUiFiles(install); // PDA and binocular art, loading pictures
    addFxSamples(install);
    addAnimLibraryFiles(install); // the player, weapons and motorcycle of the animation library
    addSampleEnemies(install);    // the grunt, the gunner and their arena
    addSampleCourse(install);     // the unit the player's movement is played on
    addSampleObjects(install);    // the sample door and its trigger volume
    // Audio: a stream, a sound bank, wave sections and a music piece.
    addSampleAudio(install);
    // Cinematics and movies: a cinematic stream, the global animation data
    // and movie subtitles.
    addSampleCinematics(install);
    // Game sound: the unit of sfx markers, a reverb zone and a speaker.
    addSampleSound(install);
    // The three cinematic units every game world loads when it is made,
    // each with its set, the first with the ship's sinking: its cinematic
    // table, cinematic object and trigger; then the movies and the title
    // theme.
    addSampleSinking(install);
    addSampleMovies(install);
    addSampleWeather(install); // the pool with its waves, current, poison and drain triggers
    addSampleRange(install); // the unit the player's weapons are played on
    addSampleTrack(install); // the unit the motorcycle is ridden on
    addSampleGear(install);  // the player's object, the checkpoint post and the flashlight
    return install;
}

std::vector<std::string> sampleLevelUnits() {
    std::vector<std::string> units = {sample::kUnit, sample::kNextUnit, sample::kCourse, sample::kRange,
                                      sample::kObjectsUnit, sample::kArena, sample::kTrack, sample::kWeatherUnit,
                                      sample::kSoundUnit};
    for (const char* name : {sample::kBedroomUnit, sample::kCinematicUnitNames[0], sample::kCinematicUnitNames[1],
                             sample::kCinematicUnitNames[2]})
        units.push_back(std::string("pc-w\\") + name + ".drm");
    return units;
}

namespace {

/// Writes the files of an archive, each whole, the numbered parts before the
/// index file that names them.
void writeWholeArchive(const std::filesystem::path& base, const std::vector<ArchiveRecord>& records) {
    const ArchiveFiles archive = layOutArchive(base, records);
    for (auto it = archive.files.rbegin(); it != archive.files.rend(); ++it) writeWholeFile(it->first, it->second);
}

} // namespace

void writeInstall(const std::filesystem::path& dir, const SampleInstall& install) {
    // Each file is replaced whole, so that an install a run was killed over
    // is still the old one or the new one file by file; bigfile.000 comes
    // last, so that a directory the install is new to has no bigfile.000
    // until the rest is there.
    writeAllOrNone(dir, [&] {
        std::filesystem::create_directories(dir);
        for (const auto& [name, bytes] : install.files) writeWholeFile(dir / name, bytes);
        if (!install.patch.empty()) writeWholeArchive(dir / "patch.000", install.patch);
        writeWholeArchive(dir / "bigfile.000", install.bigfile);
    });
}

const std::filesystem::path& processSampleInstall() {
    static const struct Install {
        TempDir dir;
        Install() { writeInstall(dir.path(), makeSampleInstall()); }
    } install;
    return install.dir.path();
}

} // namespace qz::testkit
