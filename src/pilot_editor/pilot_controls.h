#pragma once

#include "files/pilot_record.h"

#include <QMap>
#include <QString>

class QLineEdit;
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
    // The text box holding `item`, or nullptr.
    QLineEdit* box(int item) const;
    // The text box of that name, or nullptr.
    QLineEdit* box(const QString& control) const;
    // The item held by the control of that name, or 0.
    int item_of(const QString& control) const;

    // The record's values into the controls, in item order; each box's rule acts as on typed text.
    void apply(const PilotRecord& record) const;
    // The controls' values into the record.
    void read_into(PilotRecord& record) const;

private:
    QMap<int, QWidget*> m_controls;
};

// Runs `window`'s handler named after the box ("txtarmsp_Change") whenever the box's text
// changes, as the window's ruled boxes do.
void connect_change_handler(QLineEdit& box, QObject& window);

} // namespace vrk
