// Seeds of the physics fuzz targets, made by the test kit.
#include "Seeds.h"

#include "support/Archive.h"
#include "support/PhysicsModel.h"

namespace qz::fuzzseeds {
namespace {

using namespace testkit;

PhysicsSpotSetRecord spots(uint32_t id) {
    PhysicsSpotRecord spot{.kind = 1, .id = 2, .value = 3, .position = {1, 2, 3}, .sizeA = 10, .sizeB = 20,
                           .angleA = 90, .angleB = 180, .objectIds = {100, 101}};
    return {.id = id, .spots = {spot, spot}};
}

std::vector<uint8_t> file(const PhysicsObjectRecord& object) {
    return writeDrm(objectPhysicsDrm(object));
}

} // namespace

void writeLoadObjectPhysicsSeeds(const std::filesystem::path& dir) {
    PhysicsObjectRecord full;
    full.flags = 0xA;
    full.models = {fullPhysicsModel(), fullPhysicsModel()};
    full.data = PhysicsDataBlock{.kind = 12, .spotSets = {spots(5), {.id = 6, .withArray = false}}};
    full.looseSpotSets = {spots(77)};
    writeFile(dir / "two-models", file(full));

    PhysicsObjectRecord ring;
    ring.models = {fullPhysicsModel()};
    ring.data = PhysicsDataBlock{.kind = 34};
    ring.data->kind34 = PhysicsDataBlock::Kind34{{0, 2.5f, 7.5f}, {30, 4}, 0x9, 0xAB, true, 104};
    writeFile(dir / "kind-34", file(ring));

    PhysicsObjectRecord six;
    six.data = PhysicsDataBlock{.kind = 6};
    six.data->kind6Set = spots(4);
    six.data->kind6Value = 0xC8;
    writeFile(dir / "kind-6", file(six));

    PhysicsObjectRecord fifty;
    fifty.data = PhysicsDataBlock{.kind = 50, .spotSets = {spots(9)}};
    writeFile(dir / "kind-50", file(fifty));

    PhysicsObjectRecord counts;
    PhysicsModelRecord odd = fullPhysicsModel();
    odd.segments[0].sphereCount = 40;
    odd.pieces[0].outlineCount = 2000;
    odd.pointCount = 9;
    counts.models = {odd};
    writeFile(dir / "bad-counts", file(counts));

    writeFile(dir / "empty-object", file(PhysicsObjectRecord{}));
}

} // namespace qz::fuzzseeds
