#pragma once

#include "files/pilot_record.h"

#include <QList>
#include <QString>
#include <QUndoStack>

namespace vrk {

// The fields that show a pilot, as the history changes them when it undoes or redoes a step.
class PilotFieldsView {
public:
    virtual ~PilotFieldsView() = default;
    // Shows `record`'s value of pilot file item `item` in the field that holds it.
    virtual void show_item(const PilotRecord& record, int item) = 0;
};

// The history of the pilot in the editor: every step an edit of one or more of its fields,
// named by the field's label ("Speed") or by the command that made it ("Load"). It knows what
// the fields hold, so each edit is told only which field changed and what it holds now.
class PilotHistory {
public:
    // `shown` is what the fields hold at the start; the history starts empty and clean.
    PilotHistory(PilotFieldsView& fields, const PilotRecord& shown);

    QUndoStack& stack() { return m_stack; }
    const QUndoStack& stack() const { return m_stack; }
    // What the fields hold, as far as the history knows.
    const PilotRecord& shown() const { return m_shown; }
    // True while an undo or redo puts values into the fields: their changes are no edits.
    bool replaying() const { return m_replaying; }

    // Field `item` now holds what `now` holds for it (a rule has already acted on it). Typing
    // (`typing`) into the same field merges into one step until end_typing(); any other edit
    // is a step of its own. An edit that changes nothing is no step.
    void field_edited(int item, const PilotRecord& now, bool typing);
    // Every field whose value in `now` differs from shown(), as one step named `name`; none
    // when nothing differs.
    void fields_replaced(const PilotRecord& now, const QString& name);
    // The focus left the field being typed into: the next edit starts a step of its own.
    void end_typing() { ++m_run; }
    // A new history: no steps, clean, with `shown` in the fields.
    void restart(const PilotRecord& shown);

private:
    class Edit;
    void push(const PilotRecord& now, QList<int> items, const QString& name, int typing_item);
    void replay(const PilotRecord& values, const QList<int>& items);

    PilotFieldsView& m_fields;
    PilotRecord m_shown;
    QUndoStack m_stack;
    int m_run = 0; // the typing run, one per stay of the focus in a field
    bool m_replaying = false;
};

// The items whose values differ between two records, in item order.
QList<int> differing_items(const PilotRecord& a, const PilotRecord& b);

} // namespace vrk
