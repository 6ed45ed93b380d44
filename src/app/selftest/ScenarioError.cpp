#include "app/selftest/ScenarioError.h"

#include <stdexcept>

namespace qz::app {

void scenarioError(const std::string& context, const std::string& message) {
    throw std::runtime_error("self-test " + context + ": " + message);
}

} // namespace qz::app
