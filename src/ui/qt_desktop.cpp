#include "qt_desktop.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace vrk {

namespace {

// What the user picked in `box` set up for `dialog`, in the dialog's order; nothing on Cancel.
std::optional<QStringList> run_dialog(QFileDialog& box, const FileDialog& dialog)
{
    box.setObjectName(QStringLiteral("fileDialog"));
    // The default extension is added by choose_file(), the same way for every desktop; a
    // dialog that asks before replacing a file needs it to know the name it asks about.
    if (dialog.confirm_overwrite)
        box.setDefaultSuffix(dialog.default_suffix);
    else
        box.setOption(QFileDialog::DontConfirmOverwrite);
    box.setNameFilter(dialog.filter());
    if (dialog.holds_pattern()) {
        box.setDirectory(dialog.folder.isEmpty() ? QDir::current() : QDir(dialog.folder));
    } else {
        const QFileInfo last(dialog.file_name);
        box.setDirectory(last.absolutePath());
        box.selectFile(last.fileName());
    }
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return std::nullopt;
    return box.selectedFiles();
}

} // namespace

std::optional<QString> QtDesktop::run_file_dialog(QWidget* parent, const FileDialog& dialog,
                                                  FileDialogMode mode)
{
    QFileDialog box(parent, dialog.title);
    box.setAcceptMode(mode == FileDialogMode::Save ? QFileDialog::AcceptSave
                                                   : QFileDialog::AcceptOpen);
    // The commands test the chosen name themselves and say what is wrong with it.
    box.setFileMode(QFileDialog::AnyFile);
    const std::optional<QStringList> chosen = run_dialog(box, dialog);
    if (!chosen)
        return std::nullopt;
    return chosen->constFirst();
}

std::optional<QStringList> QtDesktop::run_files_dialog(QWidget* parent, const FileDialog& dialog)
{
    QFileDialog box(parent, dialog.title);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    // Several files can be picked only among those that exist.
    box.setFileMode(QFileDialog::ExistingFiles);
    return run_dialog(box, dialog);
}

QMessageBox::StandardButton QtDesktop::show_message(QWidget* parent, const MessageRequest& request)
{
    QMessageBox box(request.icon, request.title.isEmpty() ? application_title() : request.title,
                    request.text, request.buttons, parent);
    if (const QMessageBox::StandardButton button = default_button(request.buttons);
        button != QMessageBox::NoButton)
        box.setDefaultButton(button);
    for (const auto& [which, text] : request.button_texts) {
        if (QAbstractButton* shown = box.button(which))
            shown->setText(text);
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

Result<std::unique_ptr<QProcess>> QtDesktop::start_program(const ProgramLaunch& launch)
{
    return start_process(launch);
}

} // namespace vrk
