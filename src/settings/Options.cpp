#include "settings/Options.h"

#include "settings/Settings.h"

namespace qz::app {

Options::Options() : renderer(Settings().renderer), compiledBindings(compileBindings(ControlSettings())) {}

} // namespace qz::app
