// Compiled script classes read and run: the section file parsed, every
// section decoded as a script class, then the handlers of the first classes
// started on the script machine with an instance of every class and resumed
// a few times. Every run is bounded by the machine's instruction budget.
// Malformed input may only ever raise FormatError; a run may fault, never
// crash.
#include "DrmInput.h"
#include "script/vm/Program.h"
#include "script/vm/ReadProgram.h"
#include "support/script/MachineRun.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

namespace vm = qz::script::vm;
namespace sa = qz::testkit::script;

constexpr size_t kStartedClasses = 4;   ///< classes whose handlers are started
constexpr size_t kHandlersPerClass = 3; ///< their first handlers, besides the body and the start handler
constexpr size_t kInstances = 8;        ///< instances made, one per class from the first
constexpr int kResumes = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<qz::vrx::Drm> parsed = qz::fuzz::parseDrmInput(data, size);
    if (!parsed) return 0;
    std::vector<vm::ScriptClass> classes;
    for (unsigned s = 0; s < parsed->sections.size(); ++s) {
        try {
            classes.push_back(vm::readProgram(*parsed, s));
        } catch (const qz::vrx::FormatError&) {
        }
    }
    const std::shared_ptr<const vm::Program> program = vm::makeProgram(std::move(classes));
    const std::vector<std::shared_ptr<const vm::Program>> programs = {program};
    std::vector<sa::RandomInstance> instances;
    for (size_t k = 0; k < std::min(kInstances, program->classes().size()); ++k)
        instances.push_back({.uid = int32_t(k + 1), .classId = program->classes()[k].id, .program = 0, .fields = {}});
    for (size_t k = 0; k < std::min(kStartedClasses, instances.size()); ++k) {
        std::vector<int> handlers = {-2, -3};
        for (const vm::Function& f : program->classes()[k].functions)
            if (f.number >= 0 && handlers.size() < 2 + kHandlersPerClass) handlers.push_back(f.number);
        // The started instance first: the run starts the first one.
        std::vector<sa::RandomInstance> order = instances;
        std::rotate(order.begin(), order.begin() + std::ptrdiff_t(k), order.end());
        for (const int handler : handlers)
            (void)sa::runAndDigest(programs, {.instances = order, .handler = handler, .args = {1, 2}, .resumes = kResumes});
    }
    return 0;
}
