#pragma once

#include "change_handlers.h"
#include "files/pilot_record.h"

#include <QLineEdit>
#include <QMap>
#include <QString>

#include <span>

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
    // The text box holding `item`, or nullptr.
    QLineEdit* box(int item) const;

    // The record's values into the controls, in item order; each box's rule acts as on typed text.
    void apply(const PilotRecord& record) const;
    // The controls' values into the record.
    void read_into(PilotRecord& record) const;

private:
    QMap<int, QWidget*> m_controls;
};

// Connects each handler of `handlers` to the text box of its field among `controls`. Every box
// that `is_ruled(item)` says has a rule must have its handler.
template <class Window, class Ruled>
void connect_change_handlers(const PilotControls& controls, Window& window,
                             std::span<const ChangeHandler<Window>> handlers, Ruled is_ruled)
{
    QList<int> handled;
    for (const auto& [field, handler] : handlers) {
        const int item = pilot_items::item_of(field);
        QLineEdit* box = controls.box(item);
        Q_ASSERT_X(box, "connect_change_handlers", "a handler for a box the window lacks");
        if (box)
            QObject::connect(box, &QLineEdit::textChanged, &window, handler);
        handled.append(item);
    }
    for (const int item : controls.items()) {
        Q_ASSERT_X(!controls.box(item) || !is_ruled(item) || handled.contains(item),
                   "connect_change_handlers", "a ruled box without its handler");
        Q_UNUSED(item);
    }
}

// The item of the box that `handler` is connected to.
template <class Window>
int handled_item(std::span<const ChangeHandler<Window>> handlers, void (Window::*handler)())
{
    for (const auto& entry : handlers) {
        if (entry.handler == handler)
            return pilot_items::item_of(entry.field);
    }
    Q_ASSERT_X(false, "handled_item", "a handler of no box");
    return 0;
}

} // namespace vrk
