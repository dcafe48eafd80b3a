/*
 * Keeps the pilot's undo history as steps on a Qt undo stack. m_shown mirrors what the fields
 * hold, so an incoming record is compared with it to find what changed; push() then wraps the
 * states before and after in an Edit and moves m_shown on. Undo and redo go the other way, through
 * replay() to the fields. A run number shared by the history and its steps decides which typed
 * edits merge.
 */
#include "pilot_history.h"

#include "pilot_rules/pilot_fields.h"

#include <QUndoCommand>

namespace vrk {

namespace {

bool same_item(const PilotRecord& a, const PilotRecord& b, int item)
{
    if (pilot_items::kind(item) == pilot_items::Kind::Text)
        return text_item(a, item) == text_item(b, item);
    return number_item(a, item) == number_item(b, item);
}

void copy_item(PilotRecord& to, const PilotRecord& from, int item)
{
    if (pilot_items::kind(item) == pilot_items::Kind::Text)
        text_item(to, item) = text_item(from, item);
    else
        number_item(to, item) = number_item(from, item);
}

} // namespace

QList<int> differing_items(const PilotRecord& a, const PilotRecord& b)
{
    QList<int> items;
    for (int item = 1; item <= pilot_items::count; ++item) {
        if (!same_item(a, b, item))
            items.append(item);
    }
    return items;
}

// One step: the values of some fields before and after it.
class PilotHistory::Edit : public QUndoCommand {
public:
    Edit(PilotHistory& history, PilotRecord before, PilotRecord after, QList<int> items,
         const QString& name, int typing_item)
        : QUndoCommand(name), m_history(history), m_before(std::move(before)),
          m_after(std::move(after)), m_items(std::move(items)), m_typing_item(typing_item),
          m_run(history.m_run)
    {
    }

    // Typing into one field merges; nothing else does.
    int id() const override { return m_typing_item > 0 ? m_typing_item : -1; }

    // Qt calls this on the step below when the ids match and then deletes the newer one, so its
    // value has to be taken over here. Equal ids show only that the field is the same; equal run
    // numbers show that the typing was not interrupted.
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const Edit*>(other);
        if (next->m_run != m_run || next->m_typing_item != m_typing_item)
            return false;
        copy_item(m_after, next->m_after, m_typing_item);
        // Typed back to where it started: the step goes.
        setObsolete(same_item(m_before, m_after, m_typing_item));
        return true;
    }

    // Ends the run as well, so that text typed after an undo cannot merge into the step that is
    // now on top.
    void undo() override
    {
        m_history.replay(m_before, m_items);
        m_history.end_typing();
    }

    void redo() override
    {
        // The fields already hold the edit when it is pushed.
        if (m_pushed)
            m_history.replay(m_after, m_items);
        m_pushed = true;
        m_history.end_typing();
    }

private:
    PilotHistory& m_history;
    PilotRecord m_before, m_after;
    QList<int> m_items;
    int m_typing_item;
    int m_run;
    bool m_pushed = false;
};

PilotHistory::PilotHistory(PilotFieldsView& fields, const PilotRecord& shown)
    : m_fields(fields), m_shown(shown)
{
}

void PilotHistory::field_edited(int item, const PilotRecord& now, bool typing)
{
    // Edits reported while replay() fills the fields are dropped; otherwise an undo would push a
    // step of its own and lose those left to redo.
    if (m_replaying || same_item(m_shown, now, item))
        return;
    push(now, {item}, pilot_field_label(item), typing ? item : 0);
}

void PilotHistory::fields_replaced(const PilotRecord& now, const QString& name)
{
    if (m_replaying)
        return;
    if (QList<int> items = differing_items(m_shown, now); !items.isEmpty())
        push(now, std::move(items), name, 0);
}

void PilotHistory::push(const PilotRecord& now, QList<int> items, const QString& name,
                        int typing_item)
{
    PilotRecord after = m_shown;
    for (const int item : items)
        copy_item(after, now, item);
    // Pushing calls Edit::redo(), which raises m_run, so the number is kept here and put back for
    // typing. From run 4, a typed edit leaves 4 and the next one in that field can merge with it;
    // any other edit leaves 5.
    const int run = m_run;
    auto* edit = new Edit(*this, m_shown, after, std::move(items), name, typing_item);
    // Moves on only after the Edit has copied the old m_shown as its state before the step.
    m_shown = after;
    m_stack.push(edit);
    // redo() on the push ends the run; typing goes on in the same one.
    m_run = typing_item > 0 ? run : run + 1;
}

void PilotHistory::replay(const PilotRecord& values, const QList<int>& items)
{
    m_replaying = true;
    for (const int item : items) {
        copy_item(m_shown, values, item);
        m_fields.show_item(values, item);
    }
    m_replaying = false;
}

void PilotHistory::restart(const PilotRecord& shown)
{
    m_stack.clear();
    m_shown = shown;
    ++m_run;
}

} // namespace vrk
