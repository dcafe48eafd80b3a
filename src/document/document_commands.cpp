/*
 * Undoable edits to a tournament's pilot entries and properties, each pairing a redo() with the
 * undo() that reverses it. What a command needs to go back is captured in its constructor, so it
 * has to be built while the document still stands as it was before the edit. Rows are kept as
 * plain numbers, so they are right only when the commands run in history order. Both directions
 * reach the document through the protected functions of the base class.
 */
#include "document_commands.h"

#include "tournament_document.h"

namespace vrk {

DocumentCommand::DocumentCommand(TournamentDocument& document, const QString& text)
    : m_document(document)
{
    setText(text);
}

void DocumentCommand::insert_entries(int row, const QStringList& entries)
{
    m_document.insert_entries(row, entries);
}

void DocumentCommand::remove_entries(int row, int count)
{
    m_document.remove_entries(row, count);
}

void DocumentCommand::move_entry(int from, int to)
{
    m_document.move_entry(from, to);
}

void DocumentCommand::set_entries(const QList<int>& rows, const QStringList& entries)
{
    m_document.set_entries(rows, entries);
}

void DocumentCommand::replace_entries(const QStringList& entries)
{
    m_document.replace_entries(entries);
}

void DocumentCommand::apply_properties(const TournamentProperties& properties)
{
    m_document.apply_properties(properties);
}

const QStringList& DocumentCommand::entries() const
{
    return m_document.pilot_entries();
}

// The row is the pilot count before the step: with 5 pilots, two new ones take rows 5 and 6, and
// undo() removes two rows from 5.
AddPilotsCommand::AddPilotsCommand(TournamentDocument& document, const QStringList& entries)
    : DocumentCommand(document, entries.size() == 1
                                    ? QStringLiteral("Add pilot")
                                    : QStringLiteral("Add %1 pilots").arg(entries.size())),
      m_row(document.pilot_count()), m_entries(entries)
{
}

void AddPilotsCommand::redo()
{
    insert_entries(m_row, m_entries);
}

void AddPilotsCommand::undo()
{
    remove_entries(m_row, int(m_entries.size()));
}

// `row` has to exist: its entry is copied here, before the first redo() takes it out, and is all
// undo() has to put back.
RemovePilotCommand::RemovePilotCommand(TournamentDocument& document, int row)
    : DocumentCommand(document, QStringLiteral("Remove pilot")), m_row(row),
      m_entry(document.pilot_entries().at(row))
{
}

void RemovePilotCommand::redo()
{
    remove_entries(m_row, 1);
}

void RemovePilotCommand::undo()
{
    insert_entries(m_row, {m_entry});
}

ReplacePilotsCommand::ReplacePilotsCommand(TournamentDocument& document, const QStringList& entries)
    : DocumentCommand(document, QStringLiteral("Replace pilots")),
      m_before(document.pilot_entries()), m_after(entries)
{
}

void ReplacePilotsCommand::redo()
{
    replace_entries(m_after);
}

void ReplacePilotsCommand::undo()
{
    replace_entries(m_before);
}

MovePilotCommand::MovePilotCommand(TournamentDocument& document, int from, int to)
    : DocumentCommand(document, QStringLiteral("Move pilot")), m_from(from), m_to(to)
{
}

void MovePilotCommand::redo()
{
    move_entry(m_from, m_to);
}

// `to` is the row the entry ends up in, so swapping the two reverses the move: A B C D moved from
// 0 to 2 is B C A D, and from 2 to 0 is A B C D again.
void MovePilotCommand::undo()
{
    move_entry(m_to, m_from);
}

RelinkCommand::RelinkCommand(TournamentDocument& document, const QList<int>& rows,
                             const QStringList& paths, const QString& text)
    : DocumentCommand(document, text), m_rows(rows), m_after(paths)
{
    // Gathered in the order of `rows`, so the same position in m_rows, m_before and m_after means
    // the same entry.
    for (int row : rows)
        m_before.append(document.pilot_entries().at(row));
}

void RelinkCommand::redo()
{
    set_entries(m_rows, m_after);
}

void RelinkCommand::undo()
{
    set_entries(m_rows, m_before);
}

PropertiesCommand::PropertiesCommand(TournamentDocument& document,
                                     const TournamentProperties& before,
                                     const TournamentProperties& after, int edit,
                                     const QString& text)
    : DocumentCommand(document, text), m_before(before), m_after(after), m_edit(edit)
{
}

void PropertiesCommand::redo()
{
    apply_properties(m_after);
}

void PropertiesCommand::undo()
{
    apply_properties(m_before);
}

bool PropertiesCommand::mergeWith(const QUndoCommand* other)
{
    // QUndoStack offers only a command with the same id() other than -1, so the cast holds as long
    // as no other class on the stack returns 1.
    const auto* later = static_cast<const PropertiesCommand*>(other);
    if (later->m_edit != m_edit)
        return false;
    // m_before stays that of the first edit: 1 to 2 followed by 2 to 3 becomes 1 to 3, and one
    // undo() goes back to 1.
    m_after = later->m_after;
    // Edits that came back to where they started leave no step.
    setObsolete(m_after == m_before);
    return true;
}

} // namespace vrk
