#pragma once

#include "files/result.h"
#include "process/program_launch.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QWidget;

namespace vrk {

class Settings;

// The kinds of file whose dialogs each open in the folder last used for that kind.
enum class FileKind { Other, Pilots, Projects, Scripts, Pictures };

// A window's file dialog as the window keeps it between uses.
struct FileDialog {
    // The kind and the type list's name follow from the pattern.
    FileDialog(QString pattern, QString default_suffix = {}, QString title = {});

    QString pattern;        // preset name and the listing's filter, e.g. "*.plr"
    QString default_suffix; // added to a chosen name that has no extension; empty: none
    QString title;          // empty: the dialog's own
    QString file_name;      // the pattern, or the full path last chosen
    FileKind kind = FileKind::Other;
    QString type_name; // what the type list calls the pattern's files, e.g. "Pilot files"
    // Where the dialog opens while it holds its pattern; empty: the current folder.
    QString folder;
    // A save dialog asks before it replaces a file that exists.
    bool confirm_overwrite = false;

    // The type list's entry: "Pilot files (*.plr)".
    QString filter() const;
    // The chosen file's name without its folder.
    QString file_title() const;
    bool holds_pattern() const { return file_name == pattern; }
    void reset() { file_name = pattern; }
};

enum class FileDialogMode { Open, Save };

struct MessageRequest {
    QString title; // empty: the application title
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Shown on request beside the text ("Show Details..."); empty: none. with_short_paths() puts
    // the full text here when it shortens long paths in the text.
    QString details = {};
    // Buttons whose text is not the standard one ("Reload" for Yes).
    QList<std::pair<QMessageBox::StandardButton, QString>> button_texts = {};
};

// Everything the windows ask of the desktop. The real one is Qt's; tests script their own.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Shows `dialog` seeded with its current name. On a confirmed choice the dialog's name
    // becomes the full path (a typed name without extension gets the default one), the
    // chosen folder becomes the current folder, and the result is true. Cancel changes
    // nothing.
    bool choose_file(QWidget* parent, FileDialog& dialog, FileDialogMode mode);
    // The same for opening several files at once: their full paths in the dialog's order, each
    // as choose_file() would make it; the dialog's name becomes the first. Cancel: none.
    QStringList choose_files(QWidget* parent, FileDialog& dialog);
    // Where choose_file() keeps the folder last used for each kind of file, across runs; null:
    // every dialog that holds its pattern opens in the current folder.
    void keep_folders_in(Settings* settings) { m_folders = settings; }

    // The default one of `buttons` is default_button()'s. Long paths in the text are shown
    // shortened in the middle, the full text going to the details (with_short_paths()).
    virtual QMessageBox::StandardButton show_message(QWidget* parent,
                                                     const MessageRequest& request) = 0;
    // Starts an outside program as start_process() does; the caller owns the running process.
    virtual Result<std::unique_ptr<QProcess>> start_program(const ProgramLaunch& launch) = 0;

protected:
    // The path the user confirmed, or nothing on Cancel.
    virtual std::optional<QString> run_file_dialog(QWidget* parent, const FileDialog& dialog,
                                                   FileDialogMode mode) = 0;
    // An open dialog in which several files can be picked; by default the one-file dialog.
    virtual std::optional<QStringList> run_files_dialog(QWidget* parent, const FileDialog& dialog);

private:
    // Opens `dialog` in the folder kept for its kind of file, if there is one.
    void open_in_kept_folder(FileDialog& dialog) const;
    // `path`, confirmed, becomes the dialog's name, the current folder and the kept one.
    void take_choice(FileDialog& dialog, const QString& path);

    Settings* m_folders = nullptr;
};

// The longest path a message box shows whole.
inline constexpr qsizetype longest_shown_path = 80;

// `path` in at most `most` characters: a longer one keeps its start up to its first folder and
// as many of its last parts as fit, with "..." for the middle ("/home/.../cup.tor"); where even
// its last part does not fit, the middle of the whole is cut.
QString shortened_path(const QString& path, qsizetype most = longest_shown_path);

// `request` with each path in its text longer than longest_shown_path shortened (a quoted text
// or a word that holds a '/' or a '\'); the full text then leads the details.
MessageRequest with_short_paths(const MessageRequest& request);

// The button a message box with `buttons` presses on Enter.
QMessageBox::StandardButton default_button(QMessageBox::StandardButtons buttons);

// The program's title, used by message boxes that have none of their own.
QString application_title();

// The Browse buttons' pick: shows `dialog` until the user picks a file that can be opened for
// reading and returns its name without folder. A file that cannot be opened gets "File does
// not exist" (under `message_title`; empty: the application title) and the dialog again.
// Cancel ends the pick with nothing, whatever was picked before.
std::optional<QString> browse_for_file(Desktop& desktop, QWidget* parent, FileDialog& dialog,
                                       const QString& message_title);

// Shortcut for a message with a title, a text and an OK button.
void show_error(Desktop& desktop, QWidget* parent, const QString& title, const QString& text);

} // namespace vrk
