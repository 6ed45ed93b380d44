#pragma once

#include <cstdint>
#include <string>

namespace qz::app {

/// One row of the bindings screen: the action's name (a localized text
/// entry, or a literal when the text has none) and the label of what is
/// bound to it.
struct BindingRow {
    int16_t textId = 0; ///< LocalText entry of the action's name; 0 when `label` is used
    std::string label;  ///< literal name; empty when `textId` is used
    std::string value;  ///< the binding label (bindingLabel of the row's action)
    std::string action; ///< the bindable action the row edits ("forward", ...)

    friend bool operator==(const BindingRow&, const BindingRow&) = default;
};

} // namespace qz::app
