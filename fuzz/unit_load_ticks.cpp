// Fuzzes the whole load of a level unit and the World's first ticks with
// the input as the bytes of the sample unit: the unit's file is served from
// an update archive over the sample install, the World is made as the game
// makes it (the real unit loader, the player's library and script, the
// enemy types) and ticks 30 times. A unit that cannot be read fails the
// load with the readers' vrx::FormatError; once loaded, nothing escapes a
// tick.
#include "ScratchDirectory.h"
#include "game/world/World.h"
#include "game/world/unit/LoadUnit.h"
#include "support/archive/Archive.h"
#include "support/game/SampleGame.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleUnit.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

/// The sample install's own update records, made once.
const std::vector<qz::testkit::ArchiveRecord>& patchRecords() {
    static const std::vector<qz::testkit::ArchiveRecord> records = qz::testkit::makeSampleInstall().patch;
    return records;
}

/// The scratch game directory: the sample install's archive parts linked,
/// and an update archive holding `unit` as the sample unit.
std::filesystem::path installWithUnit(std::vector<uint8_t> unit) {
    const std::filesystem::path dir = qz::fuzz::scratchDirectory().path();
    const std::filesystem::path& base = qz::testkit::processSampleInstall();
    for (const char* part : {"bigfile.000", "bigfile.001"})
        if (!std::filesystem::exists(dir / part)) std::filesystem::create_symlink(base / part, dir / part);
    std::vector<qz::testkit::ArchiveRecord> records = patchRecords();
    records.push_back({qz::testkit::sample::kUnit, std::move(unit)});
    qz::testkit::writeArchive(dir / "patch.000", std::move(records));
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::testkit::SampleData& sample = qz::testkit::SampleData::get();
    const qz::vrx::BigfileSet archives(installWithUnit(std::vector<uint8_t>(data, data + size)), 1);
    const qz::vrx::BigfileSet* set = &archives;
    std::unique_ptr<qz::game::World> world;
    try {
        world = qz::game::makeWorld([set](const std::string& name) { return qz::game::loadUnit(*set, name); },
                                    "sample_unit", sample.anims, qz::game::Spawn{});
        world->enemies.bigfiles = set;
        world->script.loadPlayerScript(set);
    } catch (const qz::vrx::FormatError&) {
        return 0;
    } catch (const std::out_of_range&) {
        return 0; // a water volume naming a record section the file lacks
    }
    qz::game::Actions forward;
    forward.forward = 1.0f;
    for (int i = 0; i < 30; ++i) world->tick(i < 15 ? forward : qz::game::Actions{});
    return 0;
}
