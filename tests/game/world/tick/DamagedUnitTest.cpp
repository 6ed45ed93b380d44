// Damaged level units: a unit that cannot be read is refused where it is
// loaded (the start unit fails the World's making, a neighbour is left out
// with one "stream" warning naming it), and nothing of a unit the loader
// accepted escapes a tick.

#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "game/world/unit/LoadUnit.h"
#include "support/archive/Archive.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleOverride.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"
#include "formats/ObjectList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::game {
namespace {

const AnimLibrary& playerAnims() {
    static const vrx::BigfileSet archives(testkit::processSampleInstall(), 1);
    static const AnimLibrary anims = loadAnimLibrary(archives, "vessra", *formats::readObjectList(archives));
    return anims;
}

/// What became of a World started at `start` over an install whose `damaged`
/// unit reads as `bytes`: the load's error, or the warnings of its ticks.
struct Outcome {
    std::optional<std::string> loadError;
    std::vector<std::string> warnings;
    std::vector<std::string> loaded; ///< the loaded units' names after the ticks
};

Outcome play(const testkit::TempDir& dir, const std::string& start, const std::string& damaged,
             std::vector<uint8_t> bytes, int ticks) {
    testkit::overrideSampleFile(dir.path(), "pc-w\\" + damaged + ".drm", std::move(bytes));
    const vrx::BigfileSet archives(dir.path(), 1);
    const vrx::BigfileSet* set = &archives;
    Outcome outcome;
    std::unique_ptr<World> world;
    try {
        world = makeWorld([set](const std::string& name) { return loadUnit(*set, name); }, start, playerAnims(),
                          Spawn{});
        world->enemies().readTypesFrom(set);
        world->script().loadPlayerScript(set);
    } catch (const vrx::FormatError& e) {
        outcome.loadError = e.what();
        return outcome;
    } catch (const std::out_of_range& e) { // a water volume naming a section the file lacks
        outcome.loadError = e.what();
        return outcome;
    }
    Actions forward;
    forward.forward = 1.0f;
    for (int i = 0; i < ticks; ++i) world->tick(i < ticks / 2 ? forward : Actions{});
    outcome.warnings = world->outbox().takeMessages();
    for (const LoadedUnit& u : world->units().loaded()) outcome.loaded.push_back(u.name);
    return outcome;
}

/// The file offset of the relocation block of the first script section of
/// the sample file `name`.
std::size_t scriptRelocationsAt(const std::string& name) {
    const std::vector<uint8_t>& bytes = testkit::sampleFile(name);
    const vrx::Drm drm = vrx::parseDrm(std::vector<uint8_t>(bytes));
    for (const vrx::Drm::Section& s : drm.sections)
        if (s.type == vrx::section::kScript && s.relocationBytes.size >= 20)
            return std::size_t(s.relocationBytes.data - drm.bytes.data());
    throw std::out_of_range(name + " has no script section with relocations");
}

/// `name`'s bytes with the count of the third list of its first script
/// section's relocation block raised past the block's end.
std::vector<uint8_t> unreadableScripts(const std::string& name) {
    std::vector<uint8_t> bytes = testkit::sampleFile(name);
    const std::size_t third = scriptRelocationsAt(name) + 8;
    for (std::size_t i = 0; i < 4; ++i) bytes[third + i] = 0x7F;
    return bytes;
}

bool hasWarning(const Outcome& o, const std::string& text) {
    return std::any_of(o.warnings.begin(), o.warnings.end(), [&](const std::string& w) { return w == text; });
}

bool isLoaded(const Outcome& o, const std::string& unit) {
    return std::find(o.loaded.begin(), o.loaded.end(), unit) != o.loaded.end();
}

// The start unit's scripts are read with the unit: unreadable ones fail the
// load with the reader's error, before a tick could meet them.
TEST(DamagedUnit, UnreadableScriptsFailTheStartUnitsLoad) {
    testkit::TempDir dir;
    const Outcome o = play(dir, "sample_objects", "sample_objects", unreadableScripts("pc-w\\sample_objects.drm"), 5);
    ASSERT_TRUE(o.loadError);
    EXPECT_EQ(*o.loadError, "resource relocation table truncated");
}

// A neighbour whose scripts cannot be read is left out with one warning
// naming it and the reason; the start unit and its other neighbour play.
TEST(DamagedUnit, UnreadableScriptsLeaveANeighbourOutWithAWarning) {
    testkit::TempDir dir;
    const Outcome o = play(dir, "sample_range", "sample_objects", unreadableScripts("pc-w\\sample_objects.drm"), 5);
    ASSERT_FALSE(o.loadError) << *o.loadError;
    EXPECT_TRUE(hasWarning(o, "stream sample_objects: resource relocation table truncated"))
        << testing::PrintToString(o.warnings);
    EXPECT_FALSE(isLoaded(o, "sample_objects"));
    EXPECT_TRUE(isLoaded(o, "sample_range"));
    EXPECT_TRUE(isLoaded(o, "sample_course"));
}

/// One way of damaging a unit file, by its size.
struct Damage {
    std::string name;
    std::function<void(std::vector<uint8_t>&)> apply;
};

/// 12 places spread over the file's back two thirds (where the sections'
/// relocations and data lie), 8 bytes garbled at each with a pattern of its
/// own, and cuts at three lengths.
std::vector<Damage> damages(std::size_t size) {
    std::vector<Damage> list;
    for (std::size_t k = 0; k < 12; ++k) {
        const std::size_t at = size / 3 + (2 * size / 3) * k / 12 + 4 * k;
        list.push_back({"garbled at " + std::to_string(at), [at, k](std::vector<uint8_t>& b) {
                            for (std::size_t i = at; i < std::min(b.size(), at + 8); ++i)
                                b[i] ^= uint8_t(0xA5 + 29 * k + 7 * i);
                        }});
    }
    for (const std::size_t keep : {size / 2, size * 3 / 4, size - 1})
        list.push_back({"cut to " + std::to_string(keep), [keep](std::vector<uint8_t>& b) { b.resize(keep); }});
    return list;
}

// The sample unit and a unit with scripts damaged at many places, as the
// start unit and as a streamed neighbour: each either fails its load with a
// reason or plays ticks of which none throws. A damaged neighbour never
// stops the start unit: it joins or is refused with its warning.
TEST(DamagedUnit, NoDamageEscapesTheLoadOrATick) {
    struct Case {
        std::string start;
        std::string damaged;
    };
    const std::vector<Case> cases = {
        {"sample_unit", "sample_unit"},
        {"sample_objects", "sample_objects"},
        {"sample_range", "sample_objects"},
    };
    testkit::TempDir dir;
    for (const Case& c : cases) {
        const std::vector<uint8_t>& sound = testkit::sampleFile("pc-w\\" + c.damaged + ".drm");
        for (const Damage& d : damages(sound.size())) {
            SCOPED_TRACE(c.damaged + " " + d.name + " from " + c.start);
            std::vector<uint8_t> bytes = sound;
            d.apply(bytes);
            Outcome o;
            EXPECT_NO_THROW(o = play(dir, c.start, c.damaged, std::move(bytes), 10));
            if (c.start == c.damaged) {
                if (o.loadError) EXPECT_FALSE(o.loadError->empty());
                continue;
            }
            ASSERT_FALSE(o.loadError) << *o.loadError;
            if (!isLoaded(o, c.damaged)) {
                const std::string prefix = "stream " + c.damaged + ": ";
                EXPECT_TRUE(std::any_of(o.warnings.begin(), o.warnings.end(),
                                        [&](const std::string& w) { return w.starts_with(prefix); }))
                    << testing::PrintToString(o.warnings);
            }
        }
    }
}

} // namespace
} // namespace qz::game
