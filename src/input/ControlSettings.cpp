#include "input/ControlSettings.h"

namespace qz::app {

ControlSettings::ControlSettings() : bindings(defaultBindings()) {}

} // namespace qz::app
