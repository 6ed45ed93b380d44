#include "scene/UnitScene.h"

#include "formats/ObjectBase.h"
#include "formats/ObjectList.h"
#include "formats/level/Births.h"
#include "formats/level/Level.h"
#include "formats/level/UberObject.h"
#include "scene/DrmList.h"
#include "scene/DrmScene.h"
#include "scene/Materials.h"
#include "scene/RenderResource.h"
#include "scene/UnitLevel.h"
#include "vrx/FormatError.h"

#include <glm/mat4x4.hpp>

#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qz::scene {
namespace {

using MeshMap = std::map<uint32_t, std::vector<Mesh>>;

constexpr uint16_t kNoObject = 0xFFFA;
constexpr uint8_t kNotDrawnFlag = 0x10;  ///< intro flags byte 2
constexpr uint8_t kDormantFlags = 0x82;  ///< intro flags byte 2
constexpr uint32_t kNeverDrawnFlags = 0x40000000u | 0x00800000u; ///< ObjectBase flags
constexpr uint32_t kModelStateKind = 1;  ///< uber state entry naming a section's model
constexpr size_t kImfModelAt = 4;        ///< u32 of an IMF model DTP: its render resource id

/// What one object id draws at each of its intros, filled at its first intro.
struct ObjectRecord {
    struct SectionMeshes {
        size_t section = 0;
        std::vector<Mesh> meshes;
    };
    struct AlternativeModel {
        size_t section = 0;
        uint32_t model = 0;
        std::vector<Mesh> meshes;
    };

    std::optional<std::string> name; ///< from the object list
    std::vector<Mesh> main;
    std::vector<SectionMeshes> sections;
    std::vector<AlternativeModel> alternatives;
    unsigned intros = 0;
    bool skip = false;  ///< the object is never drawn and not reported
    std::string reason; ///< why it is not drawn; empty when it can be
};

/// The non-empty meshes of render resource `id` in `resources`, or null.
const std::vector<Mesh>* drawable(const MeshMap& resources, uint32_t id) {
    const auto it = resources.find(id);
    return it == resources.end() || it->second.empty() ? nullptr : &it->second;
}

/// Fills an object record from its section file (the object steps).
class ObjectReader {
public:
    ObjectReader(const vrx::Drm& drm, std::vector<std::string>& warnings, const std::string& path)
        : drm_(drm), models_(formats::objectModelIds(drm)),
          resources_(readRenderResources(drm, warnings, path, {})) {}

    void fill(ObjectRecord& object) const {
        std::optional<formats::UberObject> uber;
        try {
            uber = formats::loadUberObject(drm_);
        } catch (const vrx::FormatError&) {
            uber.reset();
        }
        if (!uber || uber->sections.empty())
            fillWhole(object);
        else
            fillSections(object, *uber);
    }

private:
    /// The meshes of model `m`: null unless it is below the model count, has
    /// a render resource and that resource has meshes.
    const std::vector<Mesh>* model(uint32_t m) const {
        if (m >= models_.size() || models_[m] == 0) return nullptr;
        return drawable(resources_, models_[m]);
    }

    void fillWhole(ObjectRecord& object) const {
        const uint32_t first = models_.empty() ? 0 : models_[0];
        if (first == 0)
            object.reason = "object has no render model";
        else if (const std::vector<Mesh>* meshes = drawable(resources_, first))
            object.main = *meshes;
        else
            object.reason = "model has no drawable batches";
    }

    void fillSections(ObjectRecord& object, const formats::UberObject& uber) const {
        bool mainFilled = false;
        for (size_t s = 0; s < uber.sections.size(); ++s) {
            const formats::UberSection& section = uber.sections[s];
            for (uint32_t m : alternativeModels(section))
                if (const std::vector<Mesh>* meshes = model(m)) object.alternatives.push_back({s, m, *meshes});
            const std::vector<Mesh>* meshes = model(section.model);
            if (!meshes) continue;
            if (section.model == 0 && !mainFilled) {
                object.main = *meshes;
                mainFilled = true;
            } else {
                object.sections.push_back({s, *meshes});
            }
        }
        if (object.main.empty() && object.sections.empty() && object.alternatives.empty())
            object.reason = "no uber section has a drawable model";
    }

    /// The distinct low bytes of the values of the section's model entries
    /// that differ from its own model, ascending.
    static std::set<uint32_t> alternativeModels(const formats::UberSection& section) {
        std::set<uint32_t> models;
        for (const std::vector<formats::UberStateEntry>& entries : section.stateEntries)
            for (const formats::UberStateEntry& e : entries)
                if (e.kind == kModelStateKind && (e.value & 0xFF) != section.model) models.insert(e.value & 0xFF);
        return models;
    }

    const vrx::Drm& drm_;
    std::vector<uint32_t> models_;
    MeshMap resources_;
};

class UnitSceneBuilder {
public:
    UnitSceneBuilder(const vrx::BigfileSet& archives, std::string_view unitPath)
        : archives_(archives), unitPath_(unitPath) {}

    /// Builds over the unit's parsed file, its level record, the object
    /// list (null: the archives hold none) and the unit's births (null:
    /// read here).
    SceneData build(std::shared_ptr<const vrx::Drm> file, std::shared_ptr<const formats::Level> level,
                    std::shared_ptr<const formats::ObjectNames> names, const UnitBirths* births) {
        files_.add(unitPath_, std::move(file));
        sceneFiles_.push_back(&lastFile());
        level_ = std::move(level);
        names_ = std::move(names);
        births_ = births;
        scene_.environment = level_->environment;
        loadStreamGroups();
        readSceneFiles();
        addUnitGeometry();
        addImfPlacements();
        addIntros();
        reportObjects();
        resolveMaterials(scene_, files_);
        resolveTextures(scene_, files_);
        return std::move(scene_);
    }

private:
    const DrmList::Entry& lastFile() const { return *std::prev(files_.end()); }

    void warn(std::string text) { scene_.warnings.push_back(std::move(text)); }

    void loadStreamGroups() {
        for (const std::string& name : level_->streamGroups) {
            const std::string path = "pc-w\\streamgroups\\" + name + ".drm";
            try {
                if (files_.load(archives_, path))
                    sceneFiles_.push_back(&lastFile());
                else
                    warn("stream group not in bigfile: " + path);
            } catch (const vrx::FormatError& e) {
                warn(path + ": " + e.what());
            }
        }
    }

    void readSceneFiles() {
        std::set<uint32_t> dtps;
        for (const formats::ImfPlacement& imf : level_->imfPlacements) dtps.insert(imf.modelDtpId);
        for (const DrmList::Entry* file : sceneFiles_) {
            for (const vrx::Drm::Section& s : file->drm().sections)
                if (s.type == vrx::section::kDtpData && dtps.count(s.id) != 0 && s.data.size >= kImfModelAt + 4)
                    imfModels_[s.id] = vrx::loadU32(s.data.data + kImfModelAt);
            MeshMap meshes = readRenderResources(file->drm(), scene_.warnings, file->path, scene_.environment.lights);
            for (auto& [id, list] : meshes) resources_.try_emplace(id, std::move(list));
            reportIgnoredSections(scene_, *file);
        }
    }

    void addUnitGeometry() {
        std::set<uint32_t> placed;
        for (const auto& [dtp, resource] : imfModels_) placed.insert(resource);
        const std::set<uint32_t> cells(level_->cellResourceIds.begin(), level_->cellResourceIds.end());
        for (auto& [id, meshes] : resources_) {
            if (placed.count(id) != 0) continue;
            const bool cell = cells.count(id) != 0;
            const size_t first = scene_.meshes.size();
            // Only IMF placements read the map after this, and only the ids
            // they use, or id 0 for a placement whose model DTP is missing.
            if (id == 0)
                scene_.meshes.insert(scene_.meshes.end(), meshes.begin(), meshes.end());
            else
                scene_.meshes.insert(scene_.meshes.end(), std::make_move_iterator(meshes.begin()),
                                     std::make_move_iterator(meshes.end()));
            if (cell)
                for (size_t m = first; m < scene_.meshes.size(); ++m)
                    for (SubMesh& sub : scene_.meshes[m].subMeshes) {
                        sub.layer = 1;
                        sub.castsShadow = 0;
                    }
        }
    }

    /// Appends copies of `meshes` placed at `transform`, `suffix` added to
    /// their names; returns the index of the first one.
    size_t place(const std::vector<Mesh>& meshes, const glm::mat4& transform, const std::string& suffix) {
        const size_t first = scene_.meshes.size();
        for (const Mesh& mesh : meshes) {
            Mesh copy = mesh;
            copy.transform = transform;
            copy.name += suffix;
            scene_.meshes.push_back(std::move(copy));
        }
        return first;
    }

    void addImfPlacements() {
        std::map<uint32_t, unsigned> missing;
        for (const formats::ImfPlacement& imf : level_->imfPlacements) {
            const auto model = imfModels_.find(imf.modelDtpId);
            const uint32_t resource = model == imfModels_.end() ? 0 : model->second;
            const auto meshes = resources_.find(resource);
            if (meshes == resources_.end()) {
                ++missing[imf.modelDtpId];
                continue;
            }
            const size_t first = place(meshes->second, imf.transform, " @imf " + imf.name);
            for (size_t m = first; m < scene_.meshes.size(); ++m)
                for (SubMesh& sub : scene_.meshes[m].subMeshes)
                    for (size_t k = 0; k < sub.extraTextures.size(); ++k)
                        if (imf.textureIds[k] != 0) sub.extraTextures[k] = imf.textureIds[k];
        }
        for (const auto& [dtp, count] : missing)
            warn(unitPath_ + ": " + std::to_string(count) + " IMF placement(s) of DTP " + std::to_string(dtp) +
                 " without a decoded render model");
    }

    void addIntros() {
        if (!names_) {
            warn(std::string(formats::kObjectListPath) + " not in bigfile: intros not placed");
            return;
        }
        std::vector<formats::Intro> intros = level_->intros;
        if (births_) {
            for (const formats::Birth& birth : births_->births) intros.push_back(birth.intro);
            scene_.warnings.insert(scene_.warnings.end(), births_->warnings.begin(), births_->warnings.end());
        } else {
            for (formats::Birth& birth : formats::loadBirths(archives_, level_->intros, *names_, scene_.warnings))
                intros.push_back(std::move(birth.intro));
        }
        for (const formats::Intro& intro : intros) addIntro(intro);
    }

    void addIntro(const formats::Intro& intro) {
        if (intro.objectId == kNoObject) return;
        auto it = objects_.find(intro.objectId);
        if (it != objects_.end()) {
            ++it->second.intros;
        } else {
            it = objects_.emplace(intro.objectId, ObjectRecord{}).first;
            it->second.intros = 1;
            fillObject(intro.objectId, it->second);
        }
        const ObjectRecord& object = it->second;
        if (object.skip || (intro.flags[2] & kNotDrawnFlag) != 0) return;

        const glm::mat4 transform = intro.transform();
        const std::string suffix =
            std::string((intro.flags[2] & kDormantFlags) != 0 ? " @dormant" : "") + " @intro " + std::to_string(intro.uid);
        place(object.main, transform, suffix);
        for (const ObjectRecord::SectionMeshes& s : object.sections)
            place(s.meshes, transform, suffix + " @section " + std::to_string(s.section));
        for (const ObjectRecord::AlternativeModel& a : object.alternatives)
            place(a.meshes, transform,
                  suffix + " @section " + std::to_string(a.section) + " @model " + std::to_string(a.model));
    }

    void fillObject(uint16_t id, ObjectRecord& object) {
        const auto name = names_->find(id);
        if (name == names_->end()) {
            object.reason = "object id not in objectlist.txt";
            return;
        }
        object.name = name->second;
        const std::string path = "pc-w\\" + name->second + ".drm";
        try {
            const vrx::Drm* drm = files_.load(archives_, path);
            if (!drm) {
                object.reason = path + " not in bigfile";
                return;
            }
            if ((formats::objectBaseFlags(*drm) & kNeverDrawnFlags) != 0) {
                object.skip = true;
                return;
            }
            ObjectReader(*drm, scene_.warnings, path).fill(object);
        } catch (const vrx::FormatError& e) {
            object = ObjectRecord{object.name, {}, {}, {}, object.intros, false, path + ": " + e.what()};
        }
    }

    void reportObjects() {
        for (const auto& [id, object] : objects_) {
            if (object.reason.empty()) continue;
            warn(unitPath_ + ": object " + std::to_string(id) + (object.name ? " (" + *object.name + ")" : "") + ", " +
                 std::to_string(object.intros) + " intro(s) not drawn: " + object.reason);
        }
    }

    const vrx::BigfileSet& archives_;
    std::string unitPath_;
    DrmList files_;
    std::vector<const DrmList::Entry*> sceneFiles_; ///< the unit, then the stream groups that loaded
    std::shared_ptr<const formats::Level> level_;
    SceneData scene_;
    MeshMap resources_;                        ///< render resource id to meshes, first file wins
    std::map<uint32_t, uint32_t> imfModels_;   ///< IMF model DTP id to render resource id
    std::shared_ptr<const formats::ObjectNames> names_; ///< the object list; null when absent
    const UnitBirths* births_ = nullptr;       ///< the births handed in; null: read in addIntros
    std::map<uint16_t, ObjectRecord> objects_; ///< by object id
};

/// The scene over the records handed in; `births` null: the scene reads them.
SceneData buildOver(const vrx::BigfileSet& archives, std::string_view unitPath, std::shared_ptr<const vrx::Drm> unit,
                    std::shared_ptr<const formats::Level> level, std::shared_ptr<const formats::ObjectNames> objectNames,
                    const UnitBirths* births) {
    if (!unit || !level)
        throw std::invalid_argument(std::string(unitPath) + ": no unit file or level record handed to the scene");
    return UnitSceneBuilder(archives, unitPath)
        .build(std::move(unit), std::move(level), std::move(objectNames), births);
}

} // namespace

SceneData buildUnitScene(const vrx::BigfileSet& archives, std::string_view unitPath) {
    std::optional<std::vector<uint8_t>> bytes = archives.read(std::string(unitPath));
    if (!bytes) throw vrx::FormatError("not in bigfile: " + std::string(unitPath));
    auto unit = std::make_shared<const vrx::Drm>(vrx::parseDrm(std::move(*bytes)));
    auto level = std::make_shared<const formats::Level>(loadUnitLevel(*unit));
    std::shared_ptr<const formats::ObjectNames> names;
    if (std::optional<formats::ObjectNames> listed = formats::readObjectList(archives))
        names = std::make_shared<const formats::ObjectNames>(std::move(*listed));
    return buildOver(archives, unitPath, std::move(unit), std::move(level), std::move(names), nullptr);
}

SceneData buildUnitScene(const vrx::BigfileSet& archives, std::string_view unitPath,
                         std::shared_ptr<const vrx::Drm> unit, std::shared_ptr<const formats::Level> level,
                         std::shared_ptr<const formats::ObjectNames> objectNames, UnitBirths births) {
    return buildOver(archives, unitPath, std::move(unit), std::move(level), std::move(objectNames), &births);
}

} // namespace qz::scene
