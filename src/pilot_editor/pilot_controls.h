#pragma once

#include "files/pilot_record.h"
#include "pilot_rules/pilot_fields.h"

#include <QLineEdit>
#include <QMap>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace vrk {

// The controls of one window that hold pilot file items, made as the items' table describes
// them: a text box, a drop-down list, a check box or, for forget, spin arrows.
class PilotControls {
public:
    // Makes the control of `item` in `parent`, with its name and the value a new pilot has.
    QWidget* add(QWidget* parent, int item);

    QWidget* control(int item) const { return m_controls.value(item); }
    QList<int> items() const { return m_controls.keys(); }
    bool holds(int item) const { return m_controls.contains(item); }
    // The text box holding `item`, or nullptr.
    QLineEdit* box(int item) const;

    // Connects every ruled box of `window`'s fields to its row's rule, one connection per row of
    // the field table. A ruled row without its box, or a box connected to no rule, is a fault
    // of the program: it stops, naming the field.
    void connect_rules(PilotWindow window);
    // Applies the rule of the box holding `item` to the box's text.
    void on_rule_box_edited(int item) const;
    // Calls `edited(item)` after each change of a control's value, once the box's rule has acted
    // on it; `context` ends the connections.
    void on_edited(QObject* context, const std::function<void(int item)>& edited) const;

    // The record's values into the controls, in item order; each box's rule acts as on typed text.
    void apply(const PilotRecord& record) const;
    void apply_item(const PilotRecord& record, int item) const;
    // The controls' values into the record.
    void read_into(PilotRecord& record) const;
    void read_item(PilotRecord& record, int item) const;

private:
    QMap<int, QWidget*> m_controls;
};

} // namespace vrk
