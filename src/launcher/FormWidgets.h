#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <span>
#include <string>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace qz::launcher {

/// One item of a choice selector: the text shown and the value stored.
struct Choice {
    const char* label;
    const char* value;
};

/// A push button showing `text`, with the object name `name`.
QPushButton* namedButton(const char* text, const char* name);

/// A check box showing `text`, with the object name `name`.
QCheckBox* namedCheckBox(const char* text, const char* name);

/// A selector with one item per pair of `table` (the value as item data),
/// showing the item whose value equals `current` (exact, case-sensitive),
/// else the first.
QComboBox* choiceCombo(std::span<const Choice> table, const std::string& current);

/// Shows the item of `combo` whose data equals `data`, else the first item.
void selectData(QComboBox* combo, const QVariant& data);

/// The current item's data as UTF-8 text.
std::string currentValue(const QComboBox* combo);

/// A selector "Preset default" (no data), "On" (true), "Off" (false)
/// showing `value`.
QComboBox* triStateCombo(std::optional<bool> value);

/// Shows `value` in a selector of `triStateCombo`.
void showTriState(QComboBox* combo, std::optional<bool> value);

/// The value a selector of `triStateCombo` shows: none for "Preset default".
std::optional<bool> triStateValue(const QComboBox* combo);

/// The input names of a bindings cell: the text split at commas, each part
/// trimmed, empty parts dropped, in cell order.
QStringList cellInputs(const QString& cell);

} // namespace qz::launcher
