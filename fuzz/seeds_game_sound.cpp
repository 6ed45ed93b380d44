// Seeds of the game sound fuzz target: unit files with sfx markers, voice
// lines and reverb settings, and the sample sound unit.
#include "Seeds.h"

#include "support/archive/Archive.h"
#include "support/audio/AudioPlex.h"
#include "support/audio/SfxMarkerFile.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/sample/SampleSound.h"

namespace qz::fuzzseeds {

void writeGameSoundUnitsSeeds(const std::filesystem::path& dir) {
    using testkit::PlexBuilder;
    testkit::SfxMarkerSpec start{.position = {0, 0, 0},
                                 .id = 1,
                                 .sounds = {[](PlexBuilder& b) { return b.wave(6001); }, std::nullopt},
                                 .refs = {{.mode = 0, .indices = {0, 1, 7}},
                                          {.mode = 1, .action = 0, .radius = 300, .repeat = true, .indices = {0}},
                                          {.mode = 2, .action = 1, .radius = 300, .repeat = true, .indices = {0}},
                                          {.mode = 3, .action = 3, .radius = 500, .musicVar = 9, .musicValue = 250}}};
    PlexBuilder bark;
    std::vector<testkit::DrmSection> extra = {
        bark.section(800, bark.assignment(bark.stream("vo\\enemy\\gr_a_attack_01"), {}))};
    testkit::DrmSection reverb{.type = 7, .id = 900, .data = std::vector<uint8_t>(52, 0)};
    extra.push_back(reverb);
    testkit::writeFile(dir / "markers.drm", testkit::writeDrm(testkit::sfxMarkerFile({start}, extra)));
    testkit::SfxMarkerSpec counts = start;
    counts.soundCount = 257;
    testkit::writeFile(dir / "counts.drm", testkit::writeDrm(testkit::sfxMarkerFile({counts})));
    testkit::writeFile(dir / "sample_sound.drm", testkit::writeLevelUnit(testkit::sampleSoundUnit()));
}

} // namespace qz::fuzzseeds
