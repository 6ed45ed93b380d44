#pragma once

#include "formats/ObjectList.h"
#include "formats/anim/Clip.h"
#include "game/anim/IkSetup.h"
#include "game/anim/MeleeTuning.h"
#include "game/anim/ObjectTuning.h"
#include "game/combat/WeaponData.h"
#include "game/vehicle/BikeDescription.h"
#include "physics/model/Ragdoll.h"
#include "scene/model/Skeleton.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::game {

/// One point of the player's hair.
struct HairSegment {
    int32_t bone = 0;     ///< skeleton bone the point follows
    int32_t parent = -1;  ///< index in hairSegments of the point it hangs from; -1 none
    bool anchored = false; ///< the point is fixed to its bone
    uint8_t chain = 0;    ///< index of its hair chain
    friend bool operator==(const HairSegment&, const HairSegment&) = default;
};

/// A distance constraint between two hair points.
struct HairLink {
    int32_t first = 0;    ///< index in hairSegments
    int32_t second = 0;   ///< index in hairSegments
    float length = 0.0f;  ///< rest distance, game units
    friend bool operator==(const HairLink&, const HairLink&) = default;
};

/// An attachment point of the player model.
struct Marker {
    int32_t bone = 0;            ///< the skeleton bone (physics segment) it sits on
    glm::mat4 transform{1.0f};   ///< placement relative to that bone: rotation and translation
    friend bool operator==(const Marker&, const Marker&) = default;
};

/// Clips stored by key, compared byte by byte (std::string order), looked
/// up without building a string.
using ClipMap = std::map<std::string, anim::Clip, std::less<>>;

/// Everything the player's movement, pose, combat and motorcycle code take
/// from the game data about the player character. Built once by
/// loadAnimLibrary and then only read, except that loadOutfit replaces the
/// skeleton-dependent members when the player's outfit changes. A plain
/// movable record; pointers to clips stay valid while the library lives
/// (std::map never moves its elements).
struct AnimLibrary {
    scene::Skeleton skeleton;   ///< the player's bones
    /// Every loaded clip: player clips by their name, weapon clips as
    /// "<weapon object>:<name>", "motorcycle:<name>",
    /// "g_grenade_thrower:combat_grenade_Throw1" and "use:<animation id>".
    ClipMap clips;
    glm::vec3 ledgeGrip{6.3f, -141.7f, 495.6f};    ///< model-space midpoint of the hands hanging from a ledge
    glm::vec3 polePerpGrip{-3.4f, 17.0f, 619.4f};  ///< the same hanging across a horizontal pole
    glm::vec3 poleParaGrip{-0.8f, -16.0f, 609.6f}; ///< the same hanging along a horizontal pole
    std::vector<HairSegment> hairSegments;
    std::vector<HairLink> hairLinks;
    std::array<WeaponData, 7> weapons = builtInWeaponData(); ///< by weapon index
    BikeDescription bike = builtInBikeDescription();          ///< the motorcycle's physics and ride description
    GrenadeTuning grenade;
    GrappleTuning grapple;
    PlayerObjectTuning playerObject;
    IkSetup ikSetup;
    GeneralBankTuning generalBank;
    std::map<int32_t, Marker> markers;              ///< attachment points by marker id
    std::optional<physics::RagdollDesc> ragdoll;    ///< the player's ragdoll; its bones lie inside the skeleton
    std::vector<glm::vec3> restPositions;           ///< model-space rest position per skeleton bone
    MeleeTuning melee;

    /// The clip stored under exactly `name`, or null.
    const anim::Clip* findClip(std::string_view name) const;

    /// The clip of weapon `weapon` (0..6) stored under its object name + ":" +
    /// `clip`, or null.
    const anim::Clip* weaponClip(int weapon, std::string_view clip) const;

    /// The full root offset of the clip stored under exactly `name`: its
    /// rootOffset at its duration (frameCount x frameTicks / 3000 seconds);
    /// (0, 0, 0) when the library lacks the clip.
    glm::vec3 clipEndOffset(std::string_view name) const;

    /// Decodes the clips `names` of a section file into `clips` under
    /// prefix + name: the first entry of the object's animation list with that
    /// name, its first animation section. A key already present keeps its
    /// clip. Throws std::runtime_error "<path>: animation '<name>' not in the
    /// list" or "<path>: no section for '<name>'", and the clip decoder's
    /// vrx::FormatError; clips added before a throw stay.
    void addClips(const vrx::Drm& drm, std::span<const std::string_view> names, const std::string& path,
                  std::string_view prefix);
    void addClips(const vrx::Drm& drm, std::span<const std::string> names, const std::string& path,
                  std::string_view prefix);

    /// Takes the skeleton-dependent members from a model file of the player:
    /// the skeleton (its longest bone chain), the three hang grips (for the
    /// clips the library holds, on skeletons of more than 80 bones), the hair,
    /// the bones' rest positions and the ragdoll (dropped when a bone lies
    /// outside the skeleton). All members are built first and replaced
    /// together only when every step succeeded; on a throw the library is
    /// unchanged. Throws std::runtime_error "outfit DRM: no skeleton" and
    /// vrx::FormatError for malformed hair or ragdoll data.
    void loadOutfit(const vrx::Drm& drm);
};

/// Builds the library from the archive set: the player model
/// "pc-w\" + model + ".drm" with its clips, melee tuning, outfit members and
/// markers, the seven weapons with their clips and records, the motorcycle,
/// the grapple, player object, inverse kinematics, grenade, general bank and
/// the switch objects' clips. `objectNames` is the archives' object list
/// (empty when they do not hold it) by which the weapons name their
/// projectiles; without it no projectile is found. Throws
/// std::runtime_error "<path> not in bigfile" for a missing player model or
/// weapon file and for a missing clip, and lets the readers'
/// vrx::FormatError through.
AnimLibrary loadAnimLibrary(const vrx::BigfileSet& bigfiles, const std::string& model,
                            const formats::ObjectNames& objectNames);

} // namespace qz::game
