#include "settings/BindingLabels.h"

#include "formats/text/LocalText.h"
#include "input/ActionNames.h"
#include "input/InputName.h"
#include "settings/InputLabels.h"
#include "settings/Options.h"

#include <algorithm>
#include <string>

namespace qz::app {
namespace {

constexpr int32_t kBackspaceScancode = 42;
constexpr int kLocalMouseFirst = 5049; ///< + button 1..3

const std::vector<InputRef>* inputsOf(const CompiledBindings& bindings, std::string_view action) {
    const auto at = std::find(actionNames.begin(), actionNames.end(), action);
    const size_t index = size_t(at - actionNames.begin());
    if (at == actionNames.end() || index >= bindings.inputs.size()) return nullptr;
    return &bindings.inputs[index];
}

const InputRef* firstOf(const std::vector<InputRef>& inputs, InputKind a, InputKind b) {
    const auto found =
        std::find_if(inputs.begin(), inputs.end(), [&](const InputRef& in) { return in.kind == a || in.kind == b; });
    return found == inputs.end() ? nullptr : &*found;
}

std::string gamepadLabel(const std::vector<InputRef>& inputs, const LabelSlot& slot, const formats::LocalText& text) {
    if (const InputRef* pad = firstOf(inputs, InputKind::GamepadButton, InputKind::GamepadAxis))
        return inputLabel(*pad, text);
    return slot.glyph != 0 ? utf8Glyph(slot.glyph) : std::string();
}

std::string keyboardLabel(const std::vector<InputRef>& inputs, const formats::LocalText& text) {
    if (const InputRef* key = firstOf(inputs, InputKind::Key, InputKind::Key))
        return key->code == kBackspaceScancode ? std::string("BackSpace") : inputName(*key);
    if (const InputRef* mouse = firstOf(inputs, InputKind::MouseButton, InputKind::MouseButton)) {
        if (mouse->code >= 1 && mouse->code <= 3) return std::string(text.get(kLocalMouseFirst + mouse->code));
        return inputName(*mouse);
    }
    return {};
}

} // namespace

std::string utf8Glyph(uint16_t cp) {
    return {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
}

ButtonLabels buttonLabels(const CompiledBindings& bindings, bool gamepad, const formats::LocalText& text) {
    static const std::vector<InputRef> none;
    ButtonLabels labels;
    for (size_t s = 0; s < kLabelSlots.size(); ++s) {
        const std::vector<InputRef>* found = inputsOf(bindings, kLabelSlots[s].action);
        const std::vector<InputRef>& inputs = found ? *found : none;
        labels.labels[s] = gamepad ? gamepadLabel(inputs, kLabelSlots[s], text) : keyboardLabel(inputs, text);
    }
    return labels;
}

std::vector<BindingRow> bindingRows(const ControlSettings& controls, bool gamepad, const formats::LocalText& text) {
    std::vector<BindingRow> rows;
    rows.reserve(kBindingScreenRows.size());
    for (const BindingScreenRow& row : kBindingScreenRows)
        rows.push_back({row.textId, std::string(row.label),
                        bindingLabel(controls, std::string(row.action), gamepad, text), std::string(row.action)});
    return rows;
}

void refreshBindingLabels(ButtonLabels& labels, std::vector<BindingRow>& rows, const Options& options, bool gamepad,
                          const std::optional<formats::LocalText>& text) {
    static const formats::LocalText empty;
    const formats::LocalText& table = text ? *text : empty;
    ButtonLabels fresh = buttonLabels(options.compiledBindings, gamepad, table);
    labels = std::move(fresh);
    rows = bindingRows(options.controls, gamepad, table);
}

} // namespace qz::app
