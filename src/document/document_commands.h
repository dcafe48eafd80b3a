#pragma once

#include "files/tournament_project.h"

#include <QList>
#include <QStringList>
#include <QUndoCommand>

namespace vrk {

class TournamentDocument;

// The steps of a tournament's history. Each changes the document only through its own
// announced changes, so a view follows an undo as it follows the step itself.
class DocumentCommand : public QUndoCommand {
public:
    DocumentCommand(TournamentDocument& document, const QString& text);

protected:
    void insert_entries(int row, const QStringList& entries);
    void remove_entries(int row, int count);
    void move_entry(int from, int to);
    void set_entries(const QList<int>& rows, const QStringList& entries);
    void replace_entries(const QStringList& entries);
    void apply_properties(const TournamentProperties& properties);
    const QStringList& entries() const;

    TournamentDocument& m_document;
};

// Add pilot or a drop: the files of one go in as one step, at the end.
class AddPilotsCommand : public DocumentCommand {
public:
    AddPilotsCommand(TournamentDocument& document, const QStringList& entries);
    void redo() override;
    void undo() override;

private:
    int m_row;
    QStringList m_entries;
};

class RemovePilotCommand : public DocumentCommand {
public:
    RemovePilotCommand(TournamentDocument& document, int row);
    void redo() override;
    void undo() override;

private:
    int m_row;
    QString m_entry;
};

// The whole list at once.
class ReplacePilotsCommand : public DocumentCommand {
public:
    ReplacePilotsCommand(TournamentDocument& document, const QStringList& entries);
    void redo() override;
    void undo() override;

private:
    QStringList m_before;
    QStringList m_after;
};

// By keys, the menu or a drag.
class MovePilotCommand : public DocumentCommand {
public:
    MovePilotCommand(TournamentDocument& document, int from, int to);
    void redo() override;
    void undo() override;

private:
    int m_from;
    int m_to;
};

// Relink and "Locate...": entries repointed to other files.
class RelinkCommand : public DocumentCommand {
public:
    RelinkCommand(TournamentDocument& document, const QList<int>& rows, const QStringList& paths,
                  const QString& text);
    void redo() override;
    void undo() override;

private:
    QList<int> m_rows;
    QStringList m_before;
    QStringList m_after;
};

// The properties: the edits of one opening of the dialog merge into one step.
class PropertiesCommand : public DocumentCommand {
public:
    PropertiesCommand(TournamentDocument& document, const TournamentProperties& before,
                      const TournamentProperties& after, int edit, const QString& text);
    void redo() override;
    void undo() override;
    int id() const override { return m_edit == 0 ? -1 : 1; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    TournamentProperties m_before;
    TournamentProperties m_after;
    int m_edit;
};

} // namespace vrk
