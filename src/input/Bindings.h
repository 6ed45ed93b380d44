#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qz::app {

/// Binding action name to the input names bound to it, ordered by action
/// name; an empty list leaves the action unbound.
using Bindings = std::map<std::string, std::vector<std::string>>;

/// The default binding table: every one of the 35 binding actions with its
/// default inputs (`switch` present with an empty list).
const Bindings& defaultBindings();

/// An older set of default lists (16 actions). A saved list equal to one of
/// these is not taken over by the settings reader.
const Bindings& formerDefaultBindings();

/// Whether `inputs` is a former default of `action`: its entry in
/// `formerDefaultBindings`, or `switch` = "Z", "Pad rightstick", or
/// `pda` = "1" (same names in the same order).
bool isFormerDefault(std::string_view action, const std::vector<std::string>& inputs);

} // namespace qz::app
