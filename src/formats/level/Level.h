#pragma once

#include "formats/level/CameraSpline.h"
#include "formats/level/Intro.h"
#include "formats/level/MaterialConstants.h"
#include "formats/level/Navigation.h"
#include "scene/model/Environment.h"
#include "vrx/Drm.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::formats {

/// One 100-byte entry of the level settings record, kept as read.
struct SettingsEntry {
    bool flag = false;            ///< byte 0 non-zero
    std::array<float, 8> values{}; ///< f32 at 4 .. 35
    float last = 0.0f;            ///< f32 at 36
};

/// A model placed by matrix in the unit's cell data (a 112-byte IMF record).
struct ImfPlacement {
    glm::mat4 transform{1.0f};   ///< the record's 16 floats, column by column
    uint32_t modelDtpId = 0;     ///< id of the dtpdata record naming the render model
    std::string name;            ///< empty when the record names none
    std::array<uint32_t, 4> textureIds{}; ///< 0 where the slot is not a texture reference
};

/// A passage into a neighbouring unit (a 256-byte portal record). The box
/// and the corners are in world space (the unit origin added); the normal
/// is kept as read.
struct StreamPortal {
    std::string unitName;          ///< the neighbouring unit, at most 127 characters
    uint16_t value128 = 0;
    uint16_t value130 = 0;
    uint16_t value132 = 0;
    float value136 = 0.0f;
    glm::vec3 boxLow{0.0f};
    glm::vec3 boxHigh{0.0f};
    std::array<glm::vec3, 4> corners{};
    glm::vec3 normal{0.0f};
};

/// Everything one level unit's general section says, owned by value: the
/// value refers to nothing in the section file it was read from. Absent
/// parts of the file leave their member empty or at its default.
struct Level {
    std::vector<Intro> intros;            ///< intro list A, then list B
    std::vector<std::string> streamGroups; ///< stream group names, in record order
    std::vector<uint32_t> cellResourceIds; ///< render resource ids of the cell data
    std::vector<ImfPlacement> imfPlacements;
    std::vector<StreamPortal> portals;
    std::vector<CameraSpline> cameraSplines;
    std::vector<std::vector<PlannerPoint>> plannerGroups; ///< one per planner record
    std::vector<NavNode> navNodes;
    std::vector<NavLink> navLinks;
    scene::Environment environment;       ///< settings, lights, water and irradiance
    uint16_t settingsWord660 = 0;
    bool settingsFlag692 = false;
    uint32_t settingsWord448 = 0;
    std::vector<SettingsEntry> settingsEntries; ///< at most 31
    uint16_t settingsWord656 = 0;
    uint32_t generalWord44 = 0;
    /// Height index, first level: index into heightPages, -1 = no page.
    std::array<int32_t, 256> heightRoots{};
    /// Second level: per page, index into heightBlocks, -1 = no block.
    std::vector<std::array<int32_t, 256>> heightPages;
    /// 64 height samples a block, as the integers read; -8000000 marks a hole.
    std::vector<std::array<int32_t, 64>> heightBlocks;
    glm::vec3 unitOrigin{0.0f};           ///< section 0 f32 at 128, 132, 136
};

/// Reads the level unit `unit`: its general section (section 0, the game's
/// Level structure) and every record it leads to. `materialConstants` reads
/// the water materials (pass scene::materialConstants, or use
/// scene::loadUnitLevel, which does).
///
/// Throws vrx::FormatError, and returns nothing, on the first fault: "unit
/// DRM: section 0 is not a general (level) section", "no relocated pointer
/// for <Level.unitData | unit intro list | unit nav link |
/// Level.cellGroupData | cell group header | stream group list | IMF list |
/// stream unit portals>", "string pointer out of section", "portal unit
/// name not terminated", the section readers' "section <n>: read past end
/// at <offset>", and the errors of the intro, spline, navigation, light,
/// material and irradiance readers. Reads only; keeps no state between
/// calls and may run on any thread.
Level loadLevel(const vrx::Drm& unit, const MaterialConstants& materialConstants);

} // namespace qz::formats
