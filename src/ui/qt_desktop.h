/*
 * Message and file dialogs are built afresh for each call and block in exec() until answered; this
 * class keeps no state between calls.
 */
#pragma once

#include "desktop.h"

namespace vrk {

// The desktop as Qt offers it: QFileDialog, QMessageBox and start_process().
class QtDesktop final : public Desktop {
public:
    QMessageBox::StandardButton show_message(QWidget* parent,
                                             const MessageRequest& request) override;
    Result<std::unique_ptr<QProcess>> start_program(const ProgramLaunch& launch) override;

protected:
    std::optional<QString> run_file_dialog(QWidget* parent, const FileDialog& dialog,
                                           FileDialogMode mode) override;
    // Cancel gives nullopt, so a returned list holds at least one name.
    std::optional<QStringList> run_files_dialog(QWidget* parent, const FileDialog& dialog) override;
};

} // namespace vrk
