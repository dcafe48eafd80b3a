/*
 * Runs the windows' file dialogs and prepares the texts of message boxes. A file choice takes
 * three steps: the folder kept for the dialog's kind is looked up, the virtual run_file_dialog()
 * or run_files_dialog() asks the user, and the confirmed name is completed to a full path and
 * recorded in the dialog, as the current folder and in the settings. A table of patterns gives
 * each dialog its kind and the kind gives the settings key, so patterns of one kind share a
 * folder. The path shortening works on plain text and never looks at the disk.
 */
#include "desktop.h"

#include "setting_keys.h"

#include "files/item_file.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vrk {
namespace {

// Several patterns may carry one kind: "*.trn" and "*.pic" are both Scripts, so a folder chosen in
// one dialog is where the other opens next.
struct FileType {
    QString pattern;
    FileKind kind;
    QString name;
};

// The program's file types: what the type lists call them, and which share a folder.
const QList<FileType>& file_types()
{
    static const QList<FileType> types{
        {QStringLiteral("*.plr"), FileKind::Pilots, QStringLiteral("Pilot files")},
        {QStringLiteral("*.tor"), FileKind::Projects, QStringLiteral("Tournament projects")},
        {QStringLiteral("*.trn"), FileKind::Scripts, QStringLiteral("Tournament scripts")},
        {QStringLiteral("*.pic"), FileKind::Scripts, QStringLiteral("Photo scripts")},
        {QStringLiteral("*.pcx"), FileKind::Pictures, QStringLiteral("PCX pictures")},
        {QStringLiteral("*.bk"), FileKind::Pictures, QStringLiteral("End scenes")},
    };
    return types;
}

// The settings key of the folder last used for `kind`; empty for none.
QString folder_key(FileKind kind)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can report a
    // FileKind added without a key here.
    switch (kind) {
    case FileKind::Pilots:
        return settings_keys::pilot_folder.name();
    case FileKind::Projects:
        return settings_keys::project_folder.name();
    case FileKind::Scripts:
        return settings_keys::script_folder.name();
    case FileKind::Pictures:
        return settings_keys::picture_folder.name();
    case FileKind::Other:
        break;
    }
    return {};
}

} // namespace

// `file_name` is copied from the member, because `pattern_` has already been moved from. This
// relies on `pattern` being declared before `file_name` in the struct.
FileDialog::FileDialog(QString pattern_, QString default_suffix_, QString title_)
    : pattern(std::move(pattern_)), default_suffix(std::move(default_suffix_)),
      title(std::move(title_)), file_name(pattern)
{
    // The match is exact. A pattern that is not in the table keeps FileKind::Other and an empty
    // type name, so no folder is kept for it and filter() gives the bare pattern.
    for (const FileType& type : file_types()) {
        if (type.pattern == pattern) {
            kind = type.kind;
            type_name = type.name;
        }
    }
}

QString FileDialog::filter() const
{
    return type_name.isEmpty() ? pattern : QStringLiteral("%1 (%2)").arg(type_name, pattern);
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
    // With the default "tor", "cup" becomes "cup.tor", while "cup.v2" already has a suffix and
    // stays. "cup." also has an empty suffix, which is why the full stop is tested separately.
    if (!dialog.default_suffix.isEmpty() && info.suffix().isEmpty() && !path.endsWith(u'.') &&
        !picked_existing)
        path += u'.' + dialog.default_suffix;
    return QDir::toNativeSeparators(path);
}

} // namespace

void Desktop::open_in_kept_folder(FileDialog& dialog) const
{
    // Cleared first, so that a folder from an earlier use does not survive when there are no
    // settings, no key or no such folder any more.
    dialog.folder.clear();
    const QString key = m_folders ? folder_key(dialog.kind) : QString();
    if (key.isEmpty())
        return;
    // A folder that has gone since leaves the dialog in the current one.
    const QStringList kept = m_folders->strings(key);
    if (!kept.isEmpty() && QFileInfo(kept.constFirst()).isDir())
        dialog.folder = kept.constFirst();
}

void Desktop::take_choice(FileDialog& dialog, const QString& path)
{
    dialog.file_name = path;
    const QString folder = QFileInfo(path).absolutePath();
    // The current folder belongs to the whole process: relative names used anywhere afterwards
    // resolve against it. `path` must therefore be absolute already, as confirmed_path() makes it.
    QDir::setCurrent(folder);
    const QString key = m_folders ? folder_key(dialog.kind) : QString();
    if (!key.isEmpty())
        m_folders->set_strings(key, {QDir::toNativeSeparators(folder)});
}

bool Desktop::choose_file(QWidget* parent, FileDialog& dialog, FileDialogMode mode)
{
    open_in_kept_folder(dialog);
    std::optional<QString> chosen = run_file_dialog(parent, dialog, mode);
    // An empty name counts as Cancel: the dialog's name, the current folder and the kept folder
    // stay as they were.
    if (!chosen || chosen->isEmpty())
        return false;
    take_choice(dialog, confirmed_path(*chosen, dialog, mode));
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
    open_in_kept_folder(dialog);
    const std::optional<QStringList> chosen = run_files_dialog(parent, dialog);
    QStringList paths;
    for (const QString& name : chosen.value_or(QStringList())) {
        if (!name.isEmpty())
            paths.append(confirmed_path(name, dialog, FileDialogMode::Open));
    }
    // Only after the loop, because take_choice() changes the current folder, and relative names
    // among the later ones would then resolve against another folder than the first did.
    if (!paths.isEmpty())
        take_choice(dialog, paths.constFirst());
    return paths;
}

QMessageBox::StandardButton default_button(QMessageBox::StandardButtons buttons)
{
    // The order is the priority: Yes, No and Cancel together give Yes, but Ok with Cancel gives
    // Cancel.
    for (QMessageBox::StandardButton button : {QMessageBox::Save, QMessageBox::Yes, QMessageBox::No,
                                               QMessageBox::Cancel, QMessageBox::Ok}) {
        if (buttons.testFlag(button))
            return button;
    }
    return QMessageBox::NoButton;
}

QString application_title()
{
    // QStringLiteral works at compile time, so VRK_APP_TITLE must expand to a string literal.
    return QStringLiteral(VRK_APP_TITLE);
}

std::optional<QString> browse_for_file(Desktop& desktop, QWidget* parent, FileDialog& dialog,
                                       const QString& message_title)
{
    // A file that fails to open stays in `dialog.file_name` for the next round, and its folder has
    // already become the current and the kept one.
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

QString shortened_path(const QString& path, qsizetype most)
{
    static const QLatin1StringView gap("...");
    if (path.size() <= most)
        return path;
    const auto is_separator = [](QChar c) { return c == u'/' || c == u'\\'; };
    // The start: "/home/" of "/home/me/cup.tor", "C:\" of "C:\VRK\CUP.TOR".
    qsizetype head = 0;
    while (head < path.size() && is_separator(path.at(head)))
        ++head;
    while (head < path.size() && !is_separator(path.at(head)))
        ++head;
    if (head < path.size())
        ++head;
    // The last parts, as many as fit after it.
    qsizetype tail = path.size();
    // Walks back from the end, moving `tail` to each separator that still fits. For
    // "/home/me/races/spring/cup.tor" and a limit of 20, `head` is 6: the separator before
    // "cup.tor" needs 6 + 3 + 8 = 17 and fits, the one before "spring" needs 24 and ends the loop,
    // giving "/home/.../cup.tor".
    for (qsizetype at = path.size() - 1; at >= head; --at) {
        if (!is_separator(path.at(at)))
            continue;
        if (head + gap.size() + (path.size() - at) > most)
            break;
        tail = at;
    }
    if (tail < path.size() && tail > head)
        return path.first(head) + gap + path.sliced(tail);
    // A name too long on its own: its end (the extension) and the path's start stay.
    const qsizetype room = std::max<qsizetype>(most - gap.size(), 2);
    // With a limit of 80, `room` is 77: 25 characters from the start and 52 from the end, which
    // with the dots make 80.
    return path.first(room / 3) + gap + path.last(room - room / 3);
}

MessageRequest with_short_paths(const MessageRequest& request)
{
    // A quoted text, or else a word, that holds a folder separator.
    static const QRegularExpression candidate(
        QStringLiteral(R"re("([^"\n]*[/\\][^"\n]*)"|([^\s"]*[/\\][^\s"]*))re"));
    MessageRequest shown = request;
    QString text;
    qsizetype done = 0;
    bool shortened = false;
    for (const QRegularExpressionMatch& match : candidate.globalMatch(request.text)) {
        // Group 1 is a quoted text without its quotes and may hold spaces; group 2 is a bare word.
        // Replacing only the group leaves the quotes in place.
        const int group = match.capturedLength(1) > 0 ? 1 : 2;
        // `done` does not move here, so a short path is copied later along with the text around
        // it.
        if (match.capturedLength(group) <= longest_shown_path)
            continue;
        text += QStringView(request.text).sliced(done, match.capturedStart(group) - done);
        text += shortened_path(match.captured(group));
        done = match.capturedEnd(group);
        shortened = true;
    }
    if (!shortened)
        return shown;
    text += QStringView(request.text).sliced(done);
    shown.text = text;
    shown.details = request.details.isEmpty()
                        ? request.text
                        : request.text + QStringLiteral("\n\n") + request.details;
    return shown;
}

} // namespace vrk
