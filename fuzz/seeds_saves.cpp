// Seeds of the saved-game targets, all round-trip saves: the controller
// record of a state in the middle of a rope swing, the snapshot of a
// sample_objects World with the door opening, and three slot files (the
// two sample saves, and a course game saved running); and the sample unit's
// file for the whole load.
#include "support/game/SampleGame.h"
#include "save/Capture.h"
#include "save/PlayerController.h"
#include "save/SaveBody.h"
#include "save/SaveFile.h"
#include "support/archive/Archive.h"
#include "support/game/RuntimeWorld.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleObjects.h"
#include "support/sample/SampleOverride.h"
#include "support/sample/SampleSave.h"
#include "support/sample/SampleUnit.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qz::fuzzseeds {
namespace {

void save(const std::filesystem::path& path, const std::string& text) {
    testkit::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace

void writePlayerControllerSeeds(const std::filesystem::path& dir) {
    testkit::RuntimeWorld rw;
    game::PlayerState s;
    s.position = {1100.0f, -600.0f, 300.0f};
    save(dir / "rest", save::controllerToJson(*rw.world, s, {0.0f, 0.0f}, 0.0f).dump());
    s.grappleTarget = 501;
    s.grappleKind = 2;
    s.ropeLength = 900.0f;
    s.ropeBendCount = 2;
    s.ropeBends[0] = {1200.0f, -600.0f, 900.0f};
    s.ropeBends[1] = {1250.0f, -650.0f, 950.0f};
    s.climbMarkup = rw.markup(0, 1);
    s.releasedPoleMarkup = int(rw.world->markup().objectMarkup().at({testkit::RuntimeWorld::kObjectUid, 1}));
    s.beamBalance.balancing = true;
    save(dir / "swing", save::controllerToJson(*rw.world, s, {0.0f, 0.0f}, 0.0f).dump());
}

void writeWorldSnapshotSeeds(const std::filesystem::path& dir) {
    testkit::SampleGame sample("sample_objects");
    sample.play(30);
    save(dir / "objects", sample.w().snapshot().dump());
    save(dir / "none", "null");
}

void writeUnitLoadTicksSeeds(const std::filesystem::path& dir) {
    // The sample unit, and a unit with script sections in its place.
    testkit::writeFile(dir / "sample_unit", testkit::sampleFile(testkit::sample::kUnit));
    testkit::writeFile(dir / "sample_objects", testkit::sampleFile(testkit::sample::kObjectsUnit));
}

void writeLoadFromSlotSeeds(const std::filesystem::path& dir) {
    save(dir / "sample_save", testkit::sampleSaveFile());
    save(dir / "sample_grenade", testkit::sampleGrenadeSaveFile());
    testkit::SampleGame sample("sample_course");
    game::Actions run;
    run.forward = 1.0f;
    for (int i = 0; i < 40; ++i) sample.w().tick(run);
    save(dir / "course", save::saveFileBytes(save::bodyText(save::bodyJson(save::capture(sample.w())))));
}

} // namespace qz::fuzzseeds
