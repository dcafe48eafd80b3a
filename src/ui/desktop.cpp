#include "desktop.h"

#include "files/item_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vrk {

FileDialog::FileDialog(QString pattern_, QString default_suffix_, QString title_)
    : pattern(std::move(pattern_)), default_suffix(std::move(default_suffix_)),
      title(std::move(title_)), file_name(pattern)
{
}

QString FileDialog::file_title() const
{
    return QFileInfo(file_name).fileName();
}

namespace {

// The full path of a name the user confirmed in `dialog`.
QString confirmed_path(const QString& chosen, const FileDialog& dialog, FileDialogMode mode)
{
    QFileInfo info(chosen);
    QString path = info.absoluteFilePath();
    // A name typed without an extension gets the default one; a name ending in a full stop
    // means "no extension", and an existing file picked for opening is taken as it is.
    const bool picked_existing = mode == FileDialogMode::Open && info.exists();
    if (!dialog.default_suffix.isEmpty() && info.suffix().isEmpty() && !path.endsWith(u'.') &&
        !picked_existing)
        path += u'.' + dialog.default_suffix;
    return QDir::toNativeSeparators(path);
}

} // namespace

bool Desktop::choose_file(QWidget* parent, FileDialog& dialog, FileDialogMode mode)
{
    std::optional<QString> chosen = run_file_dialog(parent, dialog, mode);
    if (!chosen || chosen->isEmpty())
        return false;
    dialog.file_name = confirmed_path(*chosen, dialog, mode);
    QDir::setCurrent(QFileInfo(dialog.file_name).absolutePath());
    return true;
}

std::optional<QStringList> Desktop::run_files_dialog(QWidget* parent, const FileDialog& dialog)
{
    const std::optional<QString> chosen = run_file_dialog(parent, dialog, FileDialogMode::Open);
    if (!chosen)
        return std::nullopt;
    return QStringList{*chosen};
}

QStringList Desktop::choose_files(QWidget* parent, FileDialog& dialog)
{
    const std::optional<QStringList> chosen = run_files_dialog(parent, dialog);
    QStringList paths;
    for (const QString& name : chosen.value_or(QStringList())) {
        if (!name.isEmpty())
            paths.append(confirmed_path(name, dialog, FileDialogMode::Open));
    }
    if (paths.isEmpty())
        return paths;
    dialog.file_name = paths.constFirst();
    QDir::setCurrent(QFileInfo(dialog.file_name).absolutePath());
    return paths;
}

QString application_title()
{
    return QStringLiteral(VRK_APP_TITLE);
}

std::optional<QString> browse_for_file(Desktop& desktop, QWidget* parent, FileDialog& dialog,
                                       const QString& message_title)
{
    while (desktop.choose_file(parent, dialog, FileDialogMode::Open)) {
        // Opening proves the file exists and can be read; nothing is read.
        QFile file(dialog.file_name);
        const Status opened = open_for_reading(file);
        if (opened)
            return dialog.file_title();
        show_error(desktop, parent, message_title,
                   QStringLiteral("File does not exist\n\n%1").arg(opened.error()));
    }
    return std::nullopt;
}

void show_error(Desktop& desktop, QWidget* parent, const QString& title, const QString& text)
{
    desktop.show_message(parent, {title, text, QMessageBox::Ok, QMessageBox::NoIcon});
}

} // namespace vrk
