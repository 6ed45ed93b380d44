// Stand-in for the runtime's saved state until the runtime's own save and
// restore land: the retained object states, and a restore that accepts an
// object and keeps the runtime as it is.

#include "script/Runtime.h"

#include <stdexcept>

namespace qz::script {

nlohmann::json Runtime::save() const {
    return saved_.pendingStates.is_object() ? saved_.pendingStates : nlohmann::json::object();
}

void Runtime::restoreStandIn(const nlohmann::json& state) {
    if (!state.is_object()) throw std::runtime_error("script state is not an object");
}

} // namespace qz::script
