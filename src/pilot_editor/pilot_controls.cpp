#include "pilot_controls.h"

#include "pilot_editor/rules/pilot_fields.h"
#include "spin_arrows.h"
#include "ui/form_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace vrk {

QWidget* PilotControls::add(QWidget* parent, int item)
{
    const PilotField& field = pilot_field(item);
    const PilotRecord defaults;
    QWidget* control = nullptr;
    switch (pilot_items::kind(item)) {
    case pilot_items::Kind::Text:
        if (field.choices != PilotChoices::None)
            control = add_editable_list(parent, field.control, pilot_choices(field.choices),
                                        text_item(defaults, item));
        else
            control = add_text_box(parent, field.control, text_item(defaults, item));
        break;
    case pilot_items::Kind::Flag:
        control = add_flag_box(parent, field.control, QString());
        break;
    case pilot_items::Kind::Hundredths: {
        auto* arrows = new SpinArrows(parent);
        arrows->setObjectName(field.control);
        Q_ASSERT(field.bounds);
        arrows->setRange(field.bounds->lower * 100, field.bounds->upper * 100);
        arrows->setSingleStep(1);
        arrows->setPageStep(1);
        arrows->setValue(number_item(defaults, item));
        control = arrows;
        break;
    }
    }
    m_controls.insert(item, control);
    return control;
}

QLineEdit* PilotControls::box(int item) const
{
    return qobject_cast<QLineEdit*>(control(item));
}

void PilotControls::apply(const PilotRecord& record) const
{
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        const int item = it.key();
        if (auto* box = qobject_cast<QLineEdit*>(it.value()))
            box->setText(text_item(record, item));
        else if (auto* list = qobject_cast<QComboBox*>(it.value()))
            list->setEditText(text_item(record, item));
        else if (auto* check = qobject_cast<QCheckBox*>(it.value()))
            set_flag(*check, number_item(record, item));
        else if (auto* arrows = qobject_cast<SpinArrows*>(it.value()))
            arrows->setValue(number_item(record, item));
    }
}

void PilotControls::read_into(PilotRecord& record) const
{
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        const int item = it.key();
        if (const auto* box = qobject_cast<const QLineEdit*>(it.value()))
            text_item(record, item) = box->text();
        else if (const auto* list = qobject_cast<const QComboBox*>(it.value()))
            text_item(record, item) = list->currentText();
        else if (const auto* check = qobject_cast<const QCheckBox*>(it.value()))
            number_item(record, item) = flag_of(*check);
        else if (const auto* arrows = qobject_cast<const SpinArrows*>(it.value()))
            number_item(record, item) = static_cast<qint16>(arrows->value());
    }
}

} // namespace vrk
