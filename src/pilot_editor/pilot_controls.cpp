/*
 * Makes the edit controls for pilot items and keeps them by item number, so that records can be
 * shown in them and read back without naming single fields. add() picks the widget from the
 * field's kind, and the later methods find out by casts which widget they have: text box, list,
 * check box or arrows. A new kind of widget therefore needs a branch in add(), on_edited(),
 * apply_item() and read_item(). Controls must be added before connect_rules() and on_edited(),
 * which connect only what exists at that time.
 */
#include "pilot_controls.h"

#include "pilot_rules/field_rules.h"
#include "pilot_rules/pilot_fields.h"
#include "spin_arrows.h"
#include "ui/form_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace vrk {
namespace {

// Leaves the undo and redo keys to the window's history: a box's own undo knows nothing of the
// rules, of Load or of the other fields, and a rule's replacement would end it anyway.
class UndoKeysToWindow : public QObject {
public:
    using QObject::QObject;

protected:
    // Both events matter: a line edit claims its editing keys at ShortcutOverride, before a
    // shortcut can act, and acts on them at KeyPress. Ctrl+Y is named as well because the
    // platform's redo key may be another one.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
                key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)) {
                // Not taken: the window's shortcut gets it, and the box never sees it.
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Null is accepted, so add() can pass the result of a cast unchecked. The filter is a child of the
// box and goes with it.
void leave_undo_keys_to_window(QWidget* box)
{
    if (box)
        box->installEventFilter(new UndoKeysToWindow(box));
}

} // namespace

// Starts the control with the value of a default record. Adding the same item twice would leave
// only the second control in the map.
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
        // The slider works in whole hundredths: bounds of 0 and 2 become 0 and 200, one step being
        // 0.01. The range has to be set before the value, which a slider forces into its current
        // range.
        arrows->setRange(field.bounds->lower * 100, field.bounds->upper * 100);
        arrows->setSingleStep(1);
        arrows->setPageStep(1);
        arrows->setValue(number_item(defaults, item));
        control = arrows;
        break;
    }
    }
    // A list hands its keys on to its box, past the box's filters.
    if (auto* list = qobject_cast<QComboBox*>(control)) {
        leave_undo_keys_to_window(list);
        leave_undo_keys_to_window(list->lineEdit());
    }
    leave_undo_keys_to_window(qobject_cast<QLineEdit*>(control));
    m_controls.insert(item, control);
    return control;
}

// Null for a list, a check box or arrows: only plain text boxes count as ruled boxes.
QLineEdit* PilotControls::box(int item) const
{
    return qobject_cast<QLineEdit*>(control(item));
}

// Connects the ruled boxes of one window and compares the result with the field table, ending the
// program on a mismatch. `boxes` takes every text box held here, before the window is tested;
// `connected` takes each ruled field of this window, even one without a box. The connections use
// `this`, so the object must live as long as its boxes can change.
void PilotControls::connect_rules(PilotWindow window)
{
    QList<int> boxes, connected;
    for (const PilotField& field : pilot_fields()) {
        QLineEdit* ruled = box(field.item);
        if (ruled)
            boxes.append(field.item);
        if (pilot_field_window(field.item) != window || !has_field_rule(field.item))
            continue;
        connected.append(field.item);
        if (ruled)
            QObject::connect(ruled, &QLineEdit::textChanged, ruled,
                             [this, item = field.item] { on_rule_box_edited(item); });
    }
    if (const QStringList faults = rule_connection_faults(window, boxes, connected);
        !faults.isEmpty())
        qFatal("the ruled boxes do not match the field table: %s",
               qPrintable(faults.join(QStringLiteral("; "))));
}

// Works on the box's whole text after each change, with the default locale, and not on the single
// key typed.
void PilotControls::on_rule_box_edited(int item) const
{
    QLineEdit* ruled = box(item);
    replace_text(*ruled, field_rule_replacement(item, ruled->text(), QLocale()));
}

// Reports changes made by the program too, apply() included. Qt calls slots in the order of
// connection, so connecting the rules first lets a box's rule run before the report. The
// connections end with `context`; each one has its own copy of `edited`.
void PilotControls::on_edited(QObject* context, const std::function<void(int)>& edited) const
{
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        const auto report = [edited, item = it.key()] { edited(item); };
        if (auto* text = qobject_cast<QLineEdit*>(it.value()))
            QObject::connect(text, &QLineEdit::textChanged, context, report);
        else if (auto* list = qobject_cast<QComboBox*>(it.value()))
            QObject::connect(list, &QComboBox::editTextChanged, context, report);
        else if (auto* check = qobject_cast<QCheckBox*>(it.value()))
            QObject::connect(check, &QCheckBox::stateChanged, context, report);
        else if (auto* arrows = qobject_cast<SpinArrows*>(it.value()))
            QObject::connect(arrows, &QSlider::valueChanged, context, report);
    }
}

void PilotControls::apply(const PilotRecord& record) const
{
    for (const int item : m_controls.keys())
        apply_item(record, item);
}

// The signals are not blocked, so a text that differs from the shown one sets off the rules and
// the reports like typing does.
void PilotControls::apply_item(const PilotRecord& record, int item) const
{
    QWidget* shown = control(item);
    if (auto* text = qobject_cast<QLineEdit*>(shown))
        text->setText(text_item(record, item));
    else if (auto* list = qobject_cast<QComboBox*>(shown))
        list->setEditText(text_item(record, item));
    else if (auto* check = qobject_cast<QCheckBox*>(shown))
        set_flag(*check, number_item(record, item));
    else if (auto* arrows = qobject_cast<SpinArrows*>(shown))
        arrows->setValue(number_item(record, item));
}

// Writes only the items that have a control here; the record's other fields keep their values, so
// several windows can fill one record in turn.
void PilotControls::read_into(PilotRecord& record) const
{
    for (const int item : m_controls.keys())
        read_item(record, item);
}

// The mirror of apply_item(): a list gives its current text, which need not be one of its choices.
// The arrows' value must fit 16 bits, so whole-number bounds may not go beyond 327, stored as
// 32700.
void PilotControls::read_item(PilotRecord& record, int item) const
{
    const QWidget* shown = control(item);
    if (const auto* text = qobject_cast<const QLineEdit*>(shown))
        text_item(record, item) = text->text();
    else if (const auto* list = qobject_cast<const QComboBox*>(shown))
        text_item(record, item) = list->currentText();
    else if (const auto* check = qobject_cast<const QCheckBox*>(shown))
        number_item(record, item) = flag_of(*check);
    else if (const auto* arrows = qobject_cast<const SpinArrows*>(shown))
        number_item(record, item) = static_cast<qint16>(arrows->value());
}

} // namespace vrk
