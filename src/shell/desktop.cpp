/*
 * Turns the name picked in a file dialog into an absolute path, kept in the dialog's own state,
 * and shows plain error boxes.
 */
#include "desktop.h"

#include <QDir>
#include <QFileInfo>

namespace vrk {

// A file name still equal to the pattern marks that no name is remembered; the export tests for
// this.
FileDialog::FileDialog(QString pattern_, QString default_suffix_, QString title_)
    : pattern(std::move(pattern_)), default_suffix(std::move(default_suffix_)),
      title(std::move(title_)), file_name(pattern)
{
}

QString FileDialog::file_title() const { return QFileInfo(file_name).fileName(); }

bool Desktop::choose_file(QWidget* parent, FileDialog& dialog, FileDialogMode mode)
{
    std::optional<QString> chosen = run_file_dialog(parent, dialog, mode);
    if (!chosen || chosen->isEmpty())
        return false;
    QFileInfo info(*chosen);
    QString path = info.absoluteFilePath();
    // With suffix "trn", "cup" becomes "cup.trn", but "cup.v2" stays, since "v2" already counts as
    // a suffix.
    if (!dialog.default_suffix.isEmpty() && info.suffix().isEmpty() && !info.isDir())
        path += u'.' + dialog.default_suffix;
    dialog.file_name = QDir::toNativeSeparators(path);
    // Relative paths resolve against this folder from now on, so the path is made absolute first.
    QDir::setCurrent(QFileInfo(path).absolutePath());
    return true;
}

QString application_title() { return QStringLiteral(VRK_APP_TITLE); }

void show_error(Desktop& desktop, QWidget* parent, const QString& title, const QString& text)
{
    desktop.show_message(parent, {title, text, QMessageBox::Ok, QMessageBox::NoIcon});
}

} // namespace vrk
