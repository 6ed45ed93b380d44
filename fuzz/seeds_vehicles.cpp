// Seeds of the saved vehicle state: a World's own state with a ridden bike
// and a parked one, the smallest bike entry, and the edge cases of the
// reader (clamped stunts, odd phases, an unknown ridden bike, a float out
// of range).
#include "game/world/World.h"
#include "support/archive/Archive.h"

#include <filesystem>
#include <memory>
#include <string>

namespace qz::fuzzseeds {

void writeLoadVehiclesSeeds(const std::filesystem::path& dir) {
    const auto save = [&](const char* name, const std::string& text) {
        testkit::writeFile(dir / name, std::vector<uint8_t>(text.begin(), text.end()));
    };
    const auto world = std::make_unique<game::World>(collision::CollisionMesh{}, nullptr, game::Spawn{},
                                                     game::PlayerTuning{});
    game::World& w = *world;
    save("empty", w.bikes().save(w.bikeView()).dump());
    w.bikes().bikeForTest(401) = game::Bike{.uid = 401, .unit = "track", .position = {1, 2, 3}, .yaw = 0.5f, .speed = 900.0f,
                              .airborne = true, .airStartZ = 80.0f, .airTime = 0.2f, .stunt = game::BikeStunt::Powerslide,
                              .stuntDir = -1, .phase = game::BikePhase::Ride, .phaseTime = 0.25};
    w.bikes().bikeForTest(402) = game::Bike{.uid = 402, .unit = "elsewhere"};
    w.bikes().setRidingForTest(401);
    w.bikes().setMountsForTest(3);
    save("riding", w.bikes().save(w.bikeView()).dump());
    save("minimal", R"({"bikes": [{"uid": 9, "unit": "track", "pos": [1.5, -2.0, 3.0], "yaw": 0.5}]})");
    save("clamps", R"({"bikes": [{"uid": 1, "unit": "track", "pos": [0, 0, 0], "yaw": 0, "stunt": 7, "phase": "Ride"},)"
                   R"( {"uid": 2, "unit": "", "pos": [0, 0, 0], "yaw": true, "stunt": -2, "stuntDir": 300}]})");
    save("unknown-rider", R"({"bikes": [], "riding": 77, "mounts": 1})");
    save("out-of-range", R"({"bikes": [{"uid": 8, "unit": "track", "pos": [0, 0, 0], "yaw": 1e40}]})");
}

} // namespace qz::fuzzseeds
