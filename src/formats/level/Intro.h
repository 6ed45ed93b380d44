#pragma once

#include "formats/level/CameraSpline.h"
#include "formats/level/IntroIndexList.h"
#include "formats/level/SectionReaderCache.h"
#include "vrx/Drm.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace qz::formats {

/// One placed object of a level unit (a 144-byte intro record), owned by
/// value. Members the record does not supply keep these defaults.
struct Intro {
    glm::vec3 rotation{0.0f}; ///< radians about x, y, z
    glm::vec3 position{0.0f};
    glm::vec3 scale{0.0f};
    uint16_t objectId = 0; ///< id in the object list
    int32_t uid = 0;
    uint16_t value82 = 0;
    /// Record bytes 112..115. Byte 1 bit 0x10: the scale applies; births test
    /// byte 2 against 0x82.
    std::array<uint8_t, 4> flags{};
    std::optional<vrx::Pointer> dtp; ///< the object's data record (slot 120)
    uint32_t value124 = 0;
    std::shared_ptr<const MultiSpline> path; ///< motion path; empty without one
    uint16_t pathValue98 = 0;   ///< these four stay 0 without a path
    uint32_t pathValue100 = 0;
    uint16_t pathValue108 = 0;
    uint16_t pathValue110 = 0;
    int32_t plannerIndex = -1; ///< index of the planner record in use, -1 = none
    std::vector<IntroIndexList> indexLists;
    uint32_t dtpValue136 = 0;

    /// The object's placement: R = Rx Ry Rz of `rotation` with column 3 the
    /// position; columns 0..2 scaled by `scale` when byte 1 of `flags` has
    /// bit 0x10, else the scale is ignored.
    glm::mat4 transform() const;
};

/// What the intro readers of one unit share: the unit's section readers, the
/// planner records' base (unit data slot 284, when relocated), the unit data
/// itself (for reads of intro list B) and the unit origin. Paths are read
/// once per path record and shared by the intros that name it.
struct IntroContext {
    SectionReaderCache& readers;
    std::optional<vrx::Pointer> plannerBase;
    vrx::Pointer unitData;
    glm::vec3 unitOrigin{0.0f};
    std::map<std::pair<uint32_t, uint32_t>, std::shared_ptr<const MultiSpline>> paths{};
};

/// Reads the intro record at `record`, with its path and data-record lists.
/// Throws FormatError for reads past a section's end and for a path track
/// without keys.
Intro readIntro(IntroContext& context, vrx::Pointer record);

/// Appends the `count` intro records of the list at `list` to `out`, in
/// order. The whole list must lie inside its section (tested before anything
/// is allocated; read-past-end message otherwise).
void readIntros(IntroContext& context, vrx::Pointer list, uint32_t count, std::vector<Intro>& out);

/// Fills `plannerIndex`, `dtpValue136` and `indexLists` from the intro's data
/// record when it is of kind 13 and names a planner record of the unit; a
/// record of another kind or a planner pointer off the planner records leaves
/// them unchanged. `intro.dtp` must be set.
void readIntroDtpLists(IntroContext& context, Intro& intro);

/// Copies into `out` the out.size() words that end at byte 28 of the record
/// of intro list B named by the i32 at `indexAt` (so 3 words give that
/// object's position, 1 word its z). False, copying nothing, when the index is
/// negative, not below list B's count (compared as signed) or list B has no
/// pointer. Throws FormatError for reads past a section's end and
/// std::invalid_argument for more than 7 words.
bool readIntroWords(const IntroContext& context, vrx::Pointer indexAt, std::span<uint32_t> out);

} // namespace qz::formats
