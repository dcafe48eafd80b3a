/*
 * Stands in for a desktop in tests by writing down each request and then replying from queues
 * filled beforehand. Both file dialog entry points go through one function, so they share one
 * queue and one count of requests that found it empty. Messages have a queue of their own.
 */
#include "scripted_desktop.h"

namespace vrk::testing {

std::optional<QStringList> ScriptedDesktop::next_file_answer(const FileDialog& dialog,
                                                             FileDialogMode mode, bool several)
{
    dialogs.append({dialog.title, dialog.pattern, dialog.default_suffix, dialog.file_name, mode,
                    dialog.filter(), dialog.folder, several, dialog.confirm_overwrite});
    // A scripted cancel is a queued entry without a value, so it passes this check and leaves the
    // count alone.
    if (m_file_answers.isEmpty()) {
        ++unscripted_dialogs;
        return std::nullopt;
    }
    return m_file_answers.dequeue();
}

std::optional<QString> ScriptedDesktop::run_file_dialog(QWidget*, const FileDialog& dialog,
                                                        FileDialogMode mode)
{
    const std::optional<QStringList> answer = next_file_answer(dialog, mode, false);
    if (!answer || answer->isEmpty())
        return std::nullopt;
    return answer->constFirst();
}

std::optional<QStringList> ScriptedDesktop::run_files_dialog(QWidget*, const FileDialog& dialog)
{
    return next_file_answer(dialog, FileDialogMode::Open, true);
}

QMessageBox::StandardButton ScriptedDesktop::show_message(QWidget*, const MessageRequest& request)
{
    messages.append(
        {request.title, request.text, request.buttons, request.icon, request.button_texts});
    if (!m_message_answers.isEmpty())
        return m_message_answers.dequeue();
    return default_button(request.buttons);
}

Result<std::unique_ptr<QProcess>> ScriptedDesktop::start_program(const ProgramLaunch& launch)
{
    launches.append(launch);
    // The reason is not cleared by use, so it fails each later start too, after the launch has
    // been recorded.
    if (!m_start_failure.isEmpty())
        return Status::failure(m_start_failure);
    return start_process(launch);
}

} // namespace vrk::testing
