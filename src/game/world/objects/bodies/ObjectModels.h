#pragma once

// The physics models of the object names and the spot sets of the uber
// sections' slot lists, each read once and kept for the cache's life.
//
// Reads: the archives and object files it is handed. Changes: its own state;
// a malformed object file adds one line to the messages it is handed.

#include "game/world/unit/ObjectPhysicsSource.h"
#include "physics/model/ObjectPhysics.h"
#include "physics/model/SpotSet.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::script {
class Runtime;
}

namespace qz::game {

/// The object model cache: object name -> its physics model 0, and
/// {object name, spot list offset} -> the spot set there. A missing entry
/// is recorded too (null, empty), so no file is read twice.
class ObjectModels {
public:
    /// The physics model 0 of object `name`, read from `archive` on first
    /// sight (a malformed file adds "<name>: <text>" to `messages`); null
    /// when it has none, or without archives (that answer is kept as well).
    /// The pointer stays valid for the cache's life.
    const physics::ObjectPhysics* objectPhysics(const std::string& name, const vrx::BigfileSet* archive,
                                                std::vector<std::string>& messages);
    /// Puts `model` in the cache as object `name`'s model 0 (null: it has
    /// none), replacing what was there; for tests and tools that make their
    /// models themselves.
    void setObjectPhysics(const std::string& name, std::shared_ptr<const physics::ObjectPhysics> model);
    /// Forgets every cached model (the next question reads the file again).
    void clearObjectPhysics() { objectPhysicsCache_.clear(); }

    /// The spot set at byte offset `slotList` of object `name`'s file, read
    /// from `files` (object name -> its parsed file) on first sight; null
    /// when there is none there, or when `files` holds no file of the name
    /// (that answer is not kept). The pointer stays valid for the cache's life.
    const physics::SpotSet* sectionSpots(const std::string& name, int32_t slotList,
                                         const std::map<std::string, std::shared_ptr<const vrx::Drm>>& files);
    /// Puts `spots` in the cache for {`name`, `slotList`}; for tests.
    void setSectionSpots(const std::string& name, int32_t slotList, std::optional<physics::SpotSet> spots);

private:
    std::map<std::string, std::shared_ptr<const physics::ObjectPhysics>> objectPhysicsCache_;
    /// Read once per {object name, spot list offset}; an empty optional
    /// records that none was found.
    std::map<std::pair<std::string, int32_t>, std::optional<physics::SpotSet>> spotSetCache_;
};

/// The object models as the parts read them: the cache over the script
/// runtime's archives, a malformed file's line added to `messages`.
class ObjectModelSource final : public ObjectPhysicsSource {
public:
    /// All three must outlive the source.
    ObjectModelSource(ObjectModels& models, const script::Runtime& script, std::vector<std::string>& messages)
        : models_(models), script_(script), messages_(messages) {}
    const physics::ObjectPhysics* objectPhysics(const std::string& name) override;

private:
    ObjectModels& models_;
    const script::Runtime& script_;
    std::vector<std::string>& messages_;
};

} // namespace qz::game
