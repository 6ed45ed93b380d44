#pragma once

#include "fx/ObjectFx.h"
#include "fx/ObjectPhysicsLoader.h"
#include "fx/PointSetFx.h"
#include "fx/WeatherParams.h"
#include "scene/model/Texture.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qz::fx {

/// The effects of game objects by object name, loaded once and kept for the
/// rest of the run, with the effect textures they draw with, each object's
/// raw base data and the point sets of level units. Nothing is ever removed;
/// a missing or broken object is remembered as empty and not read again.
/// Runs on the main thread only.
class EffectLibrary {
public:
    /// One loaded (or failed) object.
    struct ObjectEntry {
        std::shared_ptr<const ObjectFx> fx; ///< empty without usable effects or when loading failed
        uint32_t objectFlags = 0;           ///< the ObjectBase flags word
        std::vector<uint8_t> data;          ///< the object's base data bytes, possibly none
        WeatherParams params;               ///< filled by the first weatherParams call
        bool paramsLoaded = false;
    };

    /// One point set of a unit by id; `valid` false when the unit has none.
    struct PointSetEntry {
        PointSetFx pointSet;
        bool valid = false;
    };

    /// `archives` must outlive the library; `loadObjectPhysics` reads the
    /// objects' physics models for their segments and markers.
    explicit EffectLibrary(const vrx::BigfileSet* archives,
                           ObjectPhysicsLoader loadObjectPhysics = physics::loadObjectPhysics);

    /// The effects of object `name` from "pc-w\<name>.drm", loaded on the
    /// first call. Empty, silently, for a missing file, a file without an
    /// object section and an object without usable effects (no particles,
    /// glows, lights, automatic or animation events). Any std::exception
    /// while loading adds "pc-w\<name>.drm effects: <text>" to `warnings`
    /// (when not null) and gives an empty result. Loads the object's effect
    /// textures, and the default particle textures when it needs them.
    std::shared_ptr<const ObjectFx> loadObjectFx(const std::string& name, std::vector<std::string>* warnings);

    /// The u16 at `offset` of the object's base data; 0 when the data is
    /// shorter than offset + 2. Loads the object first.
    uint16_t objectWord(const std::string& name, uint64_t offset);

    /// The object's precipitation settings, read once, with their three band
    /// textures; null when its base data holds fewer than 108 bytes.
    const WeatherParams* weatherParams(const std::string& name, std::vector<std::string>* warnings);

    /// Adds the texture sections of `drm` with these ids, each decoded once
    /// under "pc-w\<name>.drm#fx texture <id>". An id already loaded or
    /// without a texture section is skipped; one that fails to decode adds
    /// "<name>: fx texture <id>: <error>" and stays free for a later file.
    void loadFxTextures(const vrx::Drm& drm, const std::string& name, const std::vector<uint32_t>& ids,
                        std::vector<std::string>* warnings);

    /// Every point set of unit `unitName`, read from `unitDrm` with
    /// loadUnitObjectFx on the first call and kept. Throws what
    /// loadUnitObjectFx throws, and then keeps nothing for the unit.
    const std::vector<PointSetFx>& unitPointSets(const vrx::Drm& unitDrm, const std::string& unitName,
                                                 std::vector<std::string>* warnings);

    /// One point set of a unit by the id of its dtpdata section, cached by
    /// (unit name, id); null, and cached as such, when id is 0 or the point
    /// set or its effect section is missing. The pointer lives as long as the
    /// library. Throws what parseObjectFx throws, and then caches nothing.
    const PointSetFx* unitSectionFx(const vrx::Drm& unitDrm, const std::string& unitName, uint32_t id,
                                    std::vector<std::string>* warnings);

    /// Every effect texture loaded so far, in load order.
    const std::vector<scene::Texture>& textures() const { return textures_; }
    /// The ids of textures().
    const std::set<uint32_t>& textureIds() const { return textureIds_; }
    /// The entry of an object asked for before; null otherwise.
    const ObjectEntry* objectEntry(const std::string& name) const;

private:
    /// Steps of loadObjectFx that may throw; `entry` is the new entry.
    std::shared_ptr<const ObjectFx> readObject(const std::string& name, ObjectEntry& entry,
                                               std::vector<std::string>* warnings);
    void loadDefaultTextures(std::vector<std::string>* warnings);

    const vrx::BigfileSet* archives_;
    ObjectPhysicsLoader loadObjectPhysics_;
    std::map<std::string, ObjectEntry> objects_;
    std::map<std::string, std::vector<PointSetFx>> unitPointSets_;
    std::map<std::pair<std::string, uint32_t>, PointSetEntry> pointSets_;
    std::vector<scene::Texture> textures_;
    std::set<uint32_t> textureIds_;
};

} // namespace qz::fx
