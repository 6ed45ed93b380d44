// Objects brought from their home unit into the unit that holds them.
#include "script/Runtime.h"

#include "formats/level/Level.h"
#include "vrx/FormatError.h"

namespace qz::script {
namespace {

/// Clears the importing flag however the import ends.
class Importing {
public:
    explicit Importing(bool& flag) : flag_(flag) { flag_ = true; }
    ~Importing() { flag_ = false; }
    Importing(const Importing&) = delete;
    Importing& operator=(const Importing&) = delete;

private:
    bool& flag_;
};

} // namespace

bool Runtime::importObject(int uid, const AwayEntry& request) {
    const auto destination = units_.find(request.current);
    if (destination == units_.end() || !archive_) return false;
    const glm::vec3 destinationOrigin = destination->second.origin;
    try {
        UnitRef source;
        std::shared_ptr<vm::Program> program;
        if (const auto home = units_.find(request.home); home != units_.end()) {
            if (home->second.level) source = home->second;
            for (const Object& o : objects_)
                if (o.unit == request.home && o.instance && o.instance->program && o.instance->program->name == request.home) {
                    program = std::const_pointer_cast<vm::Program>(o.instance->program);
                    break;
                }
        }
        if (!source.drm) source = loadUnitFile(request.home);
        if (!source.drm) return false;
        if (!program)
            program = source.scripts ? namedProgram(*source.scripts, request.home) : loadProgram(*source.drm, request.home);
        takeObjectNames(destination->second, false);
        if (objectNames().empty()) return false;
        const formats::Intro* intro = nullptr;
        for (const formats::Intro& i : source.level->intros)
            if (i.uid == uid) {
                intro = &i;
                break;
            }
        if (!intro) return false;
        {
            Importing importing(importing_);
            UnitRef home;
            home.name = request.home;
            home.drm = source.drm;
            createObject(home, program, *intro, false);
        }
        Object* o = findObject(uid);
        if (!o) return false;
        o->unit = request.current;
        o->offset = destinationOrigin + request.position - o->position;
        if (!applySavedState(*o)) fireCreated(uid);
        return true;
    } catch (const vrx::FormatError&) {
        importing_ = false;
        return false;
    }
}

std::vector<int> Runtime::importObjectsNamed(const std::string& name, const std::string& sourceUnit, const UnitRef& current) {
    std::vector<int> imported;
    if (!archive_ || units_.contains(sourceUnit) || !units_.contains(current.name)) return imported;
    try {
        const UnitRef source = loadUnitFile(sourceUnit);
        if (!source.drm) return imported;
        takeObjectNames(units_.at(current.name), false);
        const formats::ObjectNames& names = objectNames();
        if (names.empty()) return imported;
        for (const formats::Intro& intro : source.level->intros) {
            const auto named = names.find(intro.objectId);
            if (named == names.end() || named->second != name) continue;
            if (findObject(intro.uid) || away_.contains(intro.uid)) continue;
            away_[intro.uid] = AwayEntry{sourceUnit, current.name, intro.position};
            if (importObject(intro.uid, away_[intro.uid])) {
                imported.push_back(intro.uid);
            } else {
                away_.erase(intro.uid);
            }
        }
    } catch (const vrx::FormatError&) {
    }
    return imported;
}

} // namespace qz::script
