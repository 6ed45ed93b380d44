// Compiled script classes: parsing the section file, then decoding every
// section as a script class and indexing the classes. Malformed input may
// only ever raise FormatError.
#include "DrmInput.h"
#include "script/vm/Program.h"
#include "script/vm/ReadProgram.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<qz::vrx::Drm> parsed = qz::fuzz::parseDrmInput(data, size);
    if (!parsed) return 0;
    qz::vrx::Drm& drm = *parsed;
    std::vector<qz::script::vm::ScriptClass> classes;
    for (unsigned s = 0; s <= drm.sections.size(); ++s) {
        try {
            classes.push_back(qz::script::vm::readProgram(drm, s));
        } catch (const qz::vrx::FormatError&) {
        }
    }
    const auto program = qz::script::vm::makeProgram(std::move(classes));
    for (const auto& c : program->classes()) {
        (void)program->makeInstance(1, int(c.id));
        (void)program->findStartHandler(int(c.id));
        (void)program->stateFunction(int(c.id), 0);
    }
    return 0;
}
