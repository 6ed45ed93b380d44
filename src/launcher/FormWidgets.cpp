#include "launcher/FormWidgets.h"

#include "launcher/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace qz::launcher {

QPushButton* namedButton(const char* text, const char* name) {
    auto* button = new QPushButton(qs(text));
    button->setObjectName(name);
    return button;
}

QCheckBox* namedCheckBox(const char* text, const char* name) {
    auto* box = new QCheckBox(qs(text));
    box->setObjectName(name);
    return box;
}

QComboBox* choiceCombo(std::span<const Choice> table, const std::string& current) {
    auto* combo = new QComboBox;
    for (const Choice& choice : table) combo->addItem(qs(choice.label), qs(choice.value));
    selectData(combo, qs(current));
    return combo;
}

void selectData(QComboBox* combo, const QVariant& data) {
    const int index = combo->findData(data);
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

std::string currentValue(const QComboBox* combo) { return utf8(combo->currentData().toString()); }

QComboBox* triStateCombo(std::optional<bool> value) {
    auto* combo = new QComboBox;
    combo->addItem("Preset default");
    combo->addItem("On", true);
    combo->addItem("Off", false);
    showTriState(combo, value);
    return combo;
}

void showTriState(QComboBox* combo, std::optional<bool> value) { combo->setCurrentIndex(!value ? 0 : *value ? 1 : 2); }

std::optional<bool> triStateValue(const QComboBox* combo) {
    const QVariant data = combo->currentData();
    if (!data.isValid()) return std::nullopt;
    return data.toBool();
}

QStringList cellInputs(const QString& cell) {
    QStringList names;
    for (const QString& part : cell.split(',', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}

} // namespace qz::launcher
