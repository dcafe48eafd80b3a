#pragma once

#include "ui/desktop.h"

#include <QList>
#include <QQueue>
#include <QString>

#include <optional>

namespace vrk::testing {

// A desktop whose dialogs answer from a script and which records what the windows asked.
class ScriptedDesktop final : public Desktop {
public:
    struct FileDialogCall {
        QString title;
        QString pattern;
        QString default_suffix;
        QString file_name; // what the dialog showed in its name field
        FileDialogMode mode;
        QString filter;                 // the type list's entry
        QString folder;                 // where it opened, if not in the current folder
        bool several = false;           // an open dialog in which several files can be picked
        bool confirm_overwrite = false; // a save dialog that asks before replacing a file
    };
    struct MessageCall {
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
        QList<std::pair<QMessageBox::StandardButton, QString>> button_texts;
    };

    // Answers for the next file dialogs, in order: a path (relative ones count from the current
    // folder) or Cancel.
    void choose(const QString& path) { m_file_answers.enqueue(QStringList{path}); }
    // Several files picked in one dialog, in the order given.
    void choose_several(const QStringList& paths) { m_file_answers.enqueue(paths); }
    void cancel() { m_file_answers.enqueue(std::nullopt); }
    // Answers for the next message boxes, in order. Unscripted boxes take their default.
    void answer(QMessageBox::StandardButton button) { m_message_answers.enqueue(button); }

    // Programs are recorded and started for real, unless starts are set to fail.
    void fail_starts(const QString& reason) { m_start_failure = reason; }

    QList<FileDialogCall> dialogs;
    QList<MessageCall> messages;
    QList<ProgramLaunch> launches;
    // File dialogs shown with no answer left in the script (they were cancelled).
    int unscripted_dialogs = 0;

    QString last_message_text() const
    {
        return messages.isEmpty() ? QString() : messages.last().text;
    }
    bool script_used_up() const { return m_file_answers.isEmpty() && m_message_answers.isEmpty(); }

    QMessageBox::StandardButton show_message(QWidget* parent,
                                             const MessageRequest& request) override;
    Result<std::unique_ptr<QProcess>> start_program(const ProgramLaunch& launch) override;

protected:
    std::optional<QString> run_file_dialog(QWidget* parent, const FileDialog& dialog,
                                           FileDialogMode mode) override;
    std::optional<QStringList> run_files_dialog(QWidget* parent, const FileDialog& dialog) override;

private:
    std::optional<QStringList> next_file_answer(const FileDialog& dialog, FileDialogMode mode,
                                                bool several);

    QQueue<std::optional<QStringList>> m_file_answers;
    QQueue<QMessageBox::StandardButton> m_message_answers;
    QString m_start_failure;
};

} // namespace vrk::testing
