// The saved enemy state: the input is JSON text (skipped when it does not
// parse). Loading it either fails with an "enemy state: " error, leaving
// the set as it was, or leaves a state whose save reloads to the same text.
#include "Check.h"
#include "game/ai/Enemies.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using namespace qz;
using fuzz::check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    game::ai::Enemies set;
    const std::string before = set.save().dump();
    try {
        set.load(j);
    } catch (const std::runtime_error& e) {
        check(std::string(e.what()).starts_with("enemy state: "));
        check(set.save().dump() == before);
        return 0;
    }
    const std::string first = set.save().dump();
    game::ai::Enemies again;
    again.load(nlohmann::json::parse(first));
    check(again.save().dump() == first);
    return 0;
}
