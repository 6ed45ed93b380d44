#pragma once

#include "collision/CollisionMesh.h"
#include "formats/ObjectList.h"
#include "formats/level/Births.h"
#include "formats/level/CameraSpline.h"
#include "formats/level/HeightGrid.h"
#include "formats/level/Level.h"
#include "game/world/unit/BendType.h"
#include "game/world/unit/Spawn.h"
#include "script/vm/ScriptClass.h"
#include "vrx/Drm.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz::scene {
struct SceneData;
}

namespace qz::game {

/// One loaded level unit, self-contained: everything the game needs of the
/// unit without going back to the archives. Made complete by loadUnit and
/// then only moved (through the streamer's future into the World's loaded
/// units) and read; the streamer's loader of the game program sets `scene`
/// once before handing the unit over. Positions are unit space (the
/// World places the unit by its offset); headings and angles radians.
///
/// Every list filled per intro follows the level's intro order (`rewards`
/// starts with the rewards of the births, in birth order).
struct UnitData {
    /// An object placed at a spot that matters to the game (a checkpoint, a
    /// motorcycle).
    struct Marker {
        int32_t uid = 0;
        glm::vec3 position{0.0f};
        float heading = 0.0f; ///< the intro's third rotation angle minus pi/2
        friend bool operator==(const Marker&, const Marker&) = default;
    };
    /// A point the grapple can be thrown at.
    struct GrapplePoint {
        int32_t uid = 0;
        glm::vec3 position{0.0f};
        /// 0 to 3; the grapple code pulls an object of kind 3 towards the player.
        uint8_t kind = 0;
        int32_t valueA = 0; ///< from the intro's own data record, 0 when absent
        int32_t valueB = 0;
        int32_t model = 0;  ///< index of the physics model holding the point
        friend bool operator==(const GrapplePoint&, const GrapplePoint&) = default;
    };
    /// A collectible reward.
    struct Reward {
        int32_t uid = 0;
        uint8_t kind = 0; ///< 0 artifact, 1 treasure, 2 shard
        glm::vec3 position{0.0f};
        int32_t sourceUid = 0; ///< the weight-break object that releases it; 0 when placed
        int16_t rewardId = 0;  ///< 0 to 2047; 0 when the data gives none
        friend bool operator==(const Reward&, const Reward&) = default;
    };
    /// A weapon lying in the unit.
    struct WeaponPickup {
        int32_t uid = 0;
        std::string object; ///< the object name ("wp_uzi", ...)
        glm::vec3 position{0.0f};
        friend bool operator==(const WeaponPickup&, const WeaponPickup&) = default;
    };
    /// A placed object that bends in the wind.
    struct BendObject {
        int32_t uid = 0;
        glm::vec3 position{0.0f};
        glm::vec3 rotation{0.0f}; ///< the intro's three angles, unchanged
        std::shared_ptr<const BendType> type; ///< shared with every placement of the object
        friend bool operator==(const BendObject&, const BendObject&) = default;
    };
    /// Every intro's identity and place.
    struct Placement {
        int32_t uid = 0;
        uint16_t introId = 0; ///< the 16-bit id other intros and markup data refer to it by
        glm::vec3 position{0.0f};
        friend bool operator==(const Placement&, const Placement&) = default;
    };
    /// A placed breakable object (physics type 30).
    struct BreakablePlacement {
        int32_t uid = 0;
        std::string object;
        glm::mat4 transform{1.0f}; ///< the intro's placement transform
        friend bool operator==(const BreakablePlacement&, const BreakablePlacement&) = default;
    };
    /// One zone record of the level, carried for its readers.
    struct Zone {
        bool flag = false;
        std::array<float, 9> values{};
        friend bool operator==(const Zone&, const Zone&) = default;
    };

    std::string name; ///< as requested: no path, no extension
    /// Static collision and markup; the unit's water volumes end the markup list.
    collision::CollisionMesh collision;
    std::vector<formats::StreamPortal> portals;
    std::vector<Marker> checkpoints;          ///< "checkpoint" and "invis_checkpoint" objects
    std::vector<GrapplePoint> grapplePoints;
    /// Where the player starts when nothing else says; `given` when it comes
    /// from a "player" intro; empty exactly when the unit has no intro.
    std::optional<Spawn> start;
    std::vector<formats::CameraSpline> cameraRecords;
    std::shared_ptr<const vrx::Drm> drm;       ///< the parsed unit file, always set
    /// The unit's level record (scene::loadUnitLevel of `drm`), parsed once
    /// by loadUnit for every reader of the unit's intros, navigation and
    /// environment; always set by loadUnit.
    std::shared_ptr<const formats::Level> level;
    /// The archives' object list as loadUnit read it (the names of the
    /// intros' object ids); empty when the archives do not hold it.
    std::shared_ptr<const formats::ObjectNames> objectNames;
    /// The classes of the unit's script sections, in section order, read
    /// once by loadUnit (a unit whose scripts do not read fails its load);
    /// always set by loadUnit.
    std::shared_ptr<const std::vector<script::vm::ScriptClass>> scripts;
    std::vector<Reward> rewards;
    std::vector<formats::Birth> births;        ///< every birth: releasing uid and born intro
    /// The warnings of the births left out (formats::loadBirths), one line
    /// each; the unit's render scene reports them.
    std::vector<std::string> birthWarnings;
    std::vector<WeaponPickup> weaponPickups;
    /// Per "cinematic_object" uid: the chapter start units its script names,
    /// in the order found, repeats kept.
    std::map<int32_t, std::vector<std::string>> cinematicIdentifiers;
    std::string music; ///< unit name + "_mus_01" when the unit has its music file
    /// Per "cinematic_object" uid: the cinematic it plays.
    std::map<int32_t, std::string> cinematicNames;
    std::string outfit;                 ///< the outfit the unit asks for; empty for none
    std::vector<Marker> motorcycles;    ///< "motorcycle" objects
    bool flashlightSpot = false;        ///< the flashlight also casts its spot light here
    std::vector<BendObject> bendObjects;
    std::vector<Zone> zones;            ///< at most 31
    std::string weatherObject;          ///< the weather effects' object; empty: "rainfx"
    formats::HeightGrid ceiling;
    std::vector<Placement> placements;  ///< one per intro
    std::vector<BreakablePlacement> breakables;
    /// The render scene; left empty by loadUnit, set by the streamer's loader.
    std::shared_ptr<const scene::SceneData> scene;
};

} // namespace qz::game
