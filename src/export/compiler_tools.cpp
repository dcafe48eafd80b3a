/*
 * Locates the two tools that compile the exported scripts, works out from a file's content how it
 * can be started, and prepares the arguments and folder for running it. The two-script entry point
 * builds one search per tool; the search walks the folders, tries each spelling of the name,
 * classifies the file by its header, and then looks for the emulator that a DOS or Windows program
 * needs. Script names are checked only once the kind is known, because the kind decides which
 * names are allowed. Failures travel upwards as text, often as sentence fragments that the caller
 * completes, so their wording and punctuation have to fit the caller. Nothing is started here: a
 * tool that cannot run stays in the list with the reason in place of its path.
 */
#include "compiler_tools.h"

#include "files/item_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QtEndian>

namespace vrk {
namespace {

// The characters DOS file names are made of, besides letters and digits.
constexpr QStringView dos_name_marks = u"!#$%&'()-@^_{}~";

// Compares against ASCII ranges rather than asking Unicode for letters, so an accented letter is
// refused. The dot and the blank are not in the set either: callers that accept a dot must deal
// with it before asking.
bool is_dos_name_char(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           dos_name_marks.contains(c);
}

// The caller must have made sure that offset + size bytes are there, and size may be at most 4, or
// the high bytes are shifted out.
quint32 little_endian(const QByteArray& bytes, qsizetype offset, qsizetype size)
{
    quint32 value = 0;
    // Goes from the last byte, the most significant, down to the first: bytes 34 12 give 0x12,
    // then 0x12 << 8 | 0x34 = 0x1234. The quint8 cast keeps a byte of 0x80 or more from being
    // sign-extended over the bits already gathered.
    for (qsizetype i = size - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes.at(offset + i));
    return value;
}

// The one place that opens a found file to learn its kind.
Result<ProgramKind> read_program_kind(const QFileInfo& info)
{
    // Only a regular file is opened, and without blocking: a named pipe of a tool's name would
    // otherwise hold the export until something writes to it.
    QFile file(info.absoluteFilePath());
    // A file that cannot be opened cannot be tested for "MZ", so its run bit alone decides: with
    // it the default kind, Direct, is assumed; without it the file is refused.
    if (!open_for_reading(file)) {
        // A program may be runnable without being readable.
        if (info.isExecutable())
            return ProgramKind{};
        return Status::failure(
            QStringLiteral("is neither marked as a program nor a DOS/Windows program"));
    }
    return program_kind(file, info.isExecutable());
}

// Files in `folder` named `name` in any case; the exact spelling first.
QStringList files_named(const QString& folder, const QString& name)
{
    // The name filter of entryList ignores case unless QDir::CaseSensitive is given, which is what
    // finds the other spellings. Sorting by name keeps their order the same from one run to the
    // next.
    const QDir dir(folder);
    QStringList found;
    if (QFileInfo(dir.filePath(name)).isFile())
        found.append(dir.filePath(name));
    // DOS-era tools often come as ENEMIES.EXE; the file system here tells the cases apart.
    const QStringList matches =
        dir.entryList({name}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString& match : matches) {
        // The exact spelling was dealt with above, so it is skipped here to avoid listing it
        // twice. If it exists but is no regular file, it is therefore left out altogether.
        if (match != name)
            found.append(dir.filePath(match));
    }
    return found;
}

// The emulator `program` (a path, or a bare name looked for in PATH).
Result<QString> find_host(const QString& program, const QString& default_name,
                          const QString& variable, const QString& path_variable)
{
    // Requires a regular file as well as the run bit, because folders usually carry that bit too.
    const auto runnable = [](const QFileInfo& info) {
        return info.isFile() && info.isExecutable();
    };
    // A slash makes it a path: PATH is not consulted, and a relative one is resolved against this
    // process's current folder, not the folder the tool will work in.
    if (program.contains(u'/')) {
        if (runnable(QFileInfo(program)))
            return QFileInfo(program).absoluteFilePath();
    } else {
        for (const QString& folder :
             path_variable.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
            const QFileInfo host(QDir(folder).filePath(program));
            if (runnable(host))
                return host.absoluteFilePath();
        }
    }
    // The variable is blamed only when the program differs from the default, since otherwise the
    // user may never have set it. Both messages lack a full stop because found_tool puts them in
    // the middle of a sentence.
    if (program == default_name)
        return Status::failure(
            QStringLiteral("there is no \"%1\" in PATH").arg(printable_for_message(program)));
    return Status::failure(QStringLiteral("\"%1\" (named by %2) was not found")
                               .arg(printable_for_message(program), variable));
}

// Expects a Dos or Windows kind: anything that is not Dos gets the wine advice. There is no full
// stop at the end, as found_tool adds it.
QString install_advice(const ProgramKind& kind)
{
    if (kind.kind == ToolKind::Dos)
        return QStringLiteral("Install DOSBox with: apt install dosbox");
    QString advice = QStringLiteral("Install wine with: apt install wine");
    // The extra i386 packages are suggested only where a 64-bit x86 system has to run a 32-bit
    // program; on other processors the plain wine advice stands alone.
    if (!kind.is_64_bit && QSysInfo::currentCpuArchitecture() == u"x86_64")
        advice += QStringLiteral(
            " (for this 32-bit program also: dpkg --add-architecture i386 && apt update && "
            "apt install wine32:i386)");
    return advice;
}

Result<FoundTool> found_tool(const QFileInfo& info, const ProgramKind& kind,
                             const ToolSearch& search)
{
    FoundTool tool{info.absoluteFilePath(), kind, {}};
    // A direct program needs no emulator, so host stays empty and neither DOSBox nor wine has to
    // be installed.
    if (kind.kind == ToolKind::Direct)
        return tool;
    const bool dos = kind.kind == ToolKind::Dos;
    const Result<QString> host =
        dos ? find_host(search.dosbox_program, ToolSearch::default_dosbox(),
                        QStringLiteral("VRK_DOSBOX"), search.path_variable)
            : find_host(search.wine_program, ToolSearch::default_wine(), QStringLiteral("VRK_WINE"),
                        search.path_variable);
    if (!host)
        return Status::failure(
            QStringLiteral("\"%1\" is a %2 program, which runs through %3, but %4. %5.")
                .arg(printable_for_message(tool.path),
                     dos ? QStringLiteral("DOS") : QStringLiteral("Windows"),
                     dos ? QStringLiteral("DOSBox") : QStringLiteral("wine"), host.error(),
                     install_advice(kind)));
    tool.host = host.value();
    return tool;
}

// Why a tool of `kind` cannot be given the scripts' names, or success.
Status check_script_names(const QString& tournament_name, const QString& photo_name, ToolKind kind)
{
    // Both names are checked before returning, so that the user learns of two bad names at once
    // instead of mending one only to be stopped by the other.
    QStringList problems;
    const std::pair<QString, QString> scripts[] = {
        {QStringLiteral("tournament script"), tournament_name},
        {QStringLiteral("photo script"), photo_name}};
    for (const auto& [what, name] : scripts) {
        if (Status checked = check_tool_file_name(name, kind); !checked)
            problems.append(QStringLiteral("The %1's name %2: a name such as %3 would do.")
                                .arg(what, checked.error(), dos_name_suggestion(name)));
    }
    if (problems.isEmpty())
        return Status::success();
    return Status::failure(problems.join(u' '));
}

// The devices DOS and Windows open in place of a file of their name, and what each is.
struct Device {
    QStringView name;
    QStringView what;
};
constexpr Device fixed_devices[] = {
    {u"CON", u"the console"},      {u"PRN", u"the printer"},  {u"AUX", u"the serial port"},
    {u"NUL", u"the empty device"}, {u"CLOCK$", u"the clock"},
};

} // namespace

// Tests from the most specific to the least: no "MZ" leaves it to the run bit, a "PE" or "NE"
// signature means Windows, and what remains must pass as a DOS program. Once "MZ" is seen the run
// bit no longer counts, so a damaged DOS program is refused even if it is marked executable.
Result<ProgramKind> program_kind(QIODevice& file, bool executable)
{
    // 0x40 bytes reach just past the offset stored at 0x3C. A shorter file gives a shorter array,
    // so the size has to be checked before each group of fields is read.
    const QByteArray head = file.read(0x40);
    if (!head.startsWith("MZ")) {
        if (executable)
            return ProgramKind{};
        return Status::failure(
            QStringLiteral("is neither marked as a program nor a DOS/Windows program"));
    }
    // The fixed part of the header, up to the overlay number.
    constexpr qsizetype fixed_header = 0x1C;
    const qint64 file_size = file.size();
    // The fields used further down end at 0x1A, so this check also keeps little_endian within the
    // array.
    if (head.size() < fixed_header)
        return Status::failure(
            QStringLiteral("is not a program: it starts with \"MZ\" but is too short (%1 "
                           "bytes) for a DOS program's header")
                .arg(file_size));
    // Windows programs keep the offset of their own header at 0x3C, behind a DOS stub that
    // wine does not look at.
    if (head.size() >= 0x40) {
        const quint32 relocations = little_endian(head, 0x18, 2);
        const quint32 new_header = little_endian(head, 0x3C, 4);
        // A relocation table starting before 0x40 could cover the field at 0x3C, whose bytes would
        // then be no offset. The offset must also lie behind these 0x40 bytes and inside the file.
        // If a condition fails, the file is not refused but judged as a DOS program below.
        if (relocations >= 0x40 && new_header >= 0x40 && new_header < quint64(file_size) &&
            file.seek(new_header)) {
            const QByteArray signature = file.read(6);
            if (signature.startsWith(QByteArrayView("PE\0\0", 4))) {
                // The two bytes after the "PE" signature name the processor. If the file ends
                // before them they are not read, and the program counts as 32-bit.
                const bool wide =
                    signature.size() == 6 && (little_endian(signature, 4, 2) == 0x8664 ||
                                              little_endian(signature, 4, 2) == 0xAA64);
                return ProgramKind{ToolKind::Windows, wide};
            }
            if (signature.startsWith("NE"))
                return ProgramKind{ToolKind::Windows, false};
        }
    }
    // A DOS program (LE, LX and the like included: DOS runs their DOS part): DOS loads as
    // much as the header says, so the sizes must fit the file.
    const quint32 last_page = little_endian(head, 0x02, 2);
    const quint32 pages = little_endian(head, 0x04, 2);
    const quint32 relocation_count = little_endian(head, 0x06, 2);
    // The header's length is stored in units of 16 bytes: 2 gives 32, which covers the fixed 28
    // bytes, while 1 gives 16 and is refused below.
    const quint32 header_size = little_endian(head, 0x08, 2) * 16;
    const quint32 relocation_table = little_endian(head, 0x18, 2);
    // Pages are 512 bytes, and last_page says how much of the last one is used, 0 meaning all of
    // it. With 3 pages and last_page 100 the image is 1536 - 412 = 1124 bytes; with last_page 0 it
    // is 1536. The 64-bit type lets a contradictory header give a negative size instead of
    // wrapping round.
    const qint64 image_size = qint64(pages) * 512 - (last_page == 0 ? 0 : 512 - qint64(last_page));
    // The image size includes the header, so it cannot be smaller than it. A file longer than its
    // image is accepted, as DOS programs may carry further data behind it. Each relocation entry
    // takes 4 bytes, and the whole table must end within the file.
    if (pages == 0 || last_page > 511 || header_size < fixed_header || image_size < header_size ||
        image_size > file_size || relocation_table + 4 * qint64(relocation_count) > file_size)
        return Status::failure(
            QStringLiteral(
                "is not a program: its \"MZ\" header does not fit the file (the sizes it gives "
                "go beyond the file's %1 bytes or contradict each other)")
                .arg(file_size));
    return ProgramKind{ToolKind::Dos, false};
}

// Reports the first fault only, and the order matters: the tests after the dot count rely on there
// being at most one dot. The messages are whole clauses without a full stop, which
// check_script_names builds into its sentence.
Status check_dos_name(QStringView name)
{
    const QString quoted = u'"' + printable_for_message(name) + u'"';
    if (name.isEmpty())
        return Status::failure(QStringLiteral("%1 is empty").arg(quoted));
    if (name.contains(u' '))
        return Status::failure(QStringLiteral("%1 contains a blank").arg(quoted));
    for (QChar c : name) {
        // Control characters would fail the character test below as well, but its message would
        // show them raw. This relies on check_no_control_characters refusing whatever this
        // category test finds.
        if (c.category() == QChar::Other_Control)
            return Status::failure(QStringLiteral("%1 %2, which DOS names cannot hold")
                                       .arg(quoted, check_no_control_characters(name).error()));
        if (c != u'.' && !is_dos_name_char(c))
            return Status::failure(
                QStringLiteral("%1 contains \"%2\", which DOS names cannot hold").arg(quoted, c));
    }
    if (name.count(u'.') > 1)
        return Status::failure(QStringLiteral("%1 has more than one dot").arg(quoted));
    const qsizetype dot = name.indexOf(u'.');
    const QStringView base = dot < 0 ? name : name.left(dot);
    if (base.isEmpty())
        return Status::failure(QStringLiteral("%1 has nothing before its dot").arg(quoted));
    // Given the full name, not just the base, so that the message quotes what the user typed:
    // "con.trn" is reported whole, with CON as the device.
    if (Status device = check_device_name(name); !device)
        return device;
    if (base.size() > 8)
        return Status::failure(
            QStringLiteral("%1 has more than 8 characters%2")
                .arg(quoted, dot < 0 ? QString() : QStringLiteral(" before the dot")));
    if (dot >= 0) {
        const QStringView extension = name.mid(dot + 1);
        // A host file called "CUP." is out of DOS's reach: DOS drops a final dot.
        if (extension.isEmpty())
            return Status::failure(QStringLiteral("%1 ends with a dot").arg(quoted));
        if (extension.size() > 3)
            return Status::failure(
                QStringLiteral("%1 has more than 3 characters after the dot").arg(quoted));
    }
    return Status::success();
}

// Cuts at the first dot, not the last, so "nul.old.trn" is still the device NUL. The comparison is
// made in capitals, while the message quotes the name as it was given.
Status check_device_name(QStringView name)
{
    const qsizetype dot = name.indexOf(u'.');
    const QString base = (dot < 0 ? name : name.left(dot)).toString().toUpper();
    QString what;
    for (const Device& device : fixed_devices) {
        if (base == device.name)
            what = device.what.toString();
    }
    // The length test comes first because at(3) needs a fourth character. It also settles the near
    // misses: COM1 is a device, but COM10 has five characters and COM0 fails the digit range, so
    // both are ordinary names.
    if (base.size() == 4 && (base.startsWith(u"COM") || base.startsWith(u"LPT")) &&
        base.at(3) >= u'1' && base.at(3) <= u'9')
        what = base.startsWith(u"COM") ? QStringLiteral("a serial port")
                                       : QStringLiteral("a printer port");
    if (what.isEmpty())
        return Status::success();
    return Status::failure(
        QStringLiteral("\"%1\" is named like the device %2 (%3): DOS and Windows programs open "
                       "the device instead of a file of that name, whatever its extension")
            .arg(printable_for_message(name), base, what));
}

Status check_tool_file_name(QStringView name, ToolKind kind)
{
    // There is no default label, so a compiler can warn when a new ToolKind is not handled here.
    // Direct leaves the switch and accepts any name.
    switch (kind) {
    case ToolKind::Direct:
        break;
    case ToolKind::Windows:
        return check_device_name(name);
    case ToolKind::Dos:
        return check_dos_name(name);
    }
    return Status::success();
}

QString dos_name_suggestion(QStringView name)
{
    // Drops what DOS cannot hold and stops growing at the limit, so "My Cup" becomes MYCUP and a
    // long name is cut rather than refused.
    const auto kept = [](QStringView part, qsizetype most) {
        QString result;
        for (QChar c : part) {
            if (is_dos_name_char(c) && result.size() < most)
                result.append(c.toUpper());
        }
        return result;
    };
    // The last dot separates the extension, and earlier dots vanish because they are not in the
    // DOS character set: "cup.v2.trn" becomes CUPV2.TRN.
    const qsizetype dot = name.lastIndexOf(u'.');
    QString base = kept(dot < 0 ? name : name.left(dot), 8);
    const QString extension = dot < 0 ? QString() : kept(name.mid(dot + 1), 3);
    if (base.isEmpty())
        base = QStringLiteral("CUP");
    // CON.TRN would open the console: one more character makes it a file.
    if (!check_device_name(base))
        base = base.left(7) + u'_';
    // The dot goes when nothing of the extension is left, since check_dos_name refuses a name
    // ending with one. The longest device name has 6 characters, so the added underscore leaves
    // the base within 8: CON.TRN becomes CON_.TRN.
    return extension.isEmpty() ? base : base + u'.' + extension;
}

ToolSearch ToolSearch::from_environment(const QString& working_directory)
{
    ToolSearch search;
    search.working_directory = working_directory;
    // Qt knows the program's folder only while an application object exists. Without one the field
    // stays empty, and folders() leaves it out.
    if (QCoreApplication::instance())
        search.editor_directory = QCoreApplication::applicationDirPath();
    search.path_variable = qEnvironmentVariable("PATH");
    // A variable that is set but empty counts as unset, so the default name from ToolSearch stays
    // in force. The same goes for VRK_WINE.
    if (const QString dosbox = qEnvironmentVariable("VRK_DOSBOX"); !dosbox.isEmpty())
        search.dosbox_program = dosbox;
    if (const QString wine = qEnvironmentVariable("VRK_WINE"); !wine.isEmpty())
        search.wine_program = wine;
    // Any value except an empty one or exactly "0" shows the window, so "no" shows it too.
    const QString window = qEnvironmentVariable("VRK_DOSBOX_WINDOW");
    search.show_dosbox_window = !window.isEmpty() && window != u"0";
    return search;
}

QStringList ToolSearch::folders() const
{
    QStringList folders;
    const auto add = [&folders](const QString& folder) {
        // An empty PATH entry would mean "wherever the program happens to run": not searched.
        if (folder.isEmpty())
            return;
        // Made absolute and clean first, so that "/usr/bin/" and "/usr/bin" count as one folder.
        // Links are not resolved. A repeated folder keeps its first place, so the order of the
        // search is unchanged.
        const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
        if (!folders.contains(clean))
            folders.append(clean);
    };
    add(working_directory);
    add(editor_directory);
    for (const QString& folder : path_variable.split(QDir::listSeparator(), Qt::SkipEmptyParts))
        add(folder);
    return folders;
}

// A file that cannot be used does not end the search: its reason is kept, and the next spelling or
// folder is tried. A Windows tool in the script's folder with no wine installed thus gives way to
// a directly runnable one in PATH.
Result<FoundTool> find_tool(const QString& tool, const ToolSearch& search)
{
    const QStringList folders = search.folders();
    QStringList passed_over;
    for (const QString& folder : folders) {
        for (const QString& path : files_named(folder, tool)) {
            const QFileInfo info(path);
            const Result<ProgramKind> kind = read_program_kind(info);
            if (!kind) {
                // The error of read_program_kind starts with "is ...", so the quoted path becomes
                // its subject. The error of found_tool, added further down, already names the path
                // and is taken as it is.
                passed_over.append(
                    QStringLiteral("\"%1\" %2.").arg(printable_for_message(path), kind.error()));
                continue;
            }
            Result<FoundTool> found = found_tool(info, kind.value(), search);
            if (found)
                return found;
            passed_over.append(found.error());
        }
    }
    // What stands in the way of a file that was found comes first: it is what the user can mend.
    const QString indent = QStringLiteral("\n    ");
    QString message =
        passed_over.isEmpty()
            ? QStringLiteral("%1 was not found.").arg(tool)
            : passed_over.join(u'\n') +
                  QStringLiteral("\nNo other %1 that can run here was found.").arg(tool);
    // The folders are listed in both cases and in the order they were searched, which shows which
    // copy would have been preferred.
    message += QStringLiteral("\nLooked in:") + indent + folders.join(indent);
    return Status::failure(message);
}

QList<CompilerTool> compiler_tools(const QString& tournament_script_path,
                                   const QString& photo_script_path)
{
    // The working folder can be left empty here, because the other overload replaces it for each
    // tool with its script's folder.
    return compiler_tools(tournament_script_path, photo_script_path,
                          ToolSearch::from_environment(QString()));
}

QList<CompilerTool> compiler_tools(const QString& tournament_script_path,
                                   const QString& photo_script_path, const ToolSearch& search)
{
    // Each name is one argument, blanks and all. The compiler asks for its windows to open
    // minimised (enemies.exe) and maximised (photos.exe); on this desktop a window's state is
    // for its own program and window manager to decide, so that wish is not passed on. A DOS
    // tool runs without a window at all unless VRK_DOSBOX_WINDOW asks for DOSBox's.
    const QFileInfo tournament(tournament_script_path);
    const QFileInfo photo(photo_script_path);
    QList<CompilerTool> tools;
    // The order of these pairs is the order of the returned list: enemies.exe first, then
    // photos.exe. Pointers are enough, as both the tool names and the file infos outlive the loop.
    const std::pair<const QString*, const QFileInfo*> wanted[] = {{&enemies_tool, &tournament},
                                                                  {&photos_tool, &photo}};
    for (const auto& [tool, script] : wanted) {
        // A tool works in its own script's folder, so that the script it opens by bare name
        // is the one just written, and a copy of the tool kept there comes first.
        ToolSearch own = search;
        own.working_directory = script->absolutePath();
        const QString name = script->fileName();
        CompilerTool compiler_tool{*tool,
                                   {name, name},
                                   own.working_directory,
                                   find_tool(*tool, own),
                                   search.show_dosbox_window,
                                   script->absoluteFilePath()};
        // Only tools that were found and need an emulator have their names checked; a direct
        // program keeps its arguments as written, and a tool that was not found keeps its own
        // message.
        if (compiler_tool.found && compiler_tool.found.value().kind.kind != ToolKind::Direct) {
            const ToolKind kind = compiler_tool.found.value().kind.kind;
            const bool dos = kind == ToolKind::Dos;
            // Both script names are checked for each tool, although the tool is given only its
            // own: a bad photo script name also stops enemies.exe, which meets that name inside
            // the tournament script.
            if (const Status names =
                    check_script_names(tournament.fileName(), photo.fileName(), kind);
                !names) {
                // The message reads the path out of found before the assignment replaces it with
                // the failure. From then on a caller sees a tool that cannot run, with this text
                // as the reason.
                compiler_tool.found = Status::failure(
                    dos ? QStringLiteral("\"%1\" is a DOS program, and DOS programs see only short "
                                         "file names (8.3: up to 8 characters, then a dot and up "
                                         "to 3 more, no blanks) that name no device. %2 The "
                                         "scripts are written; the DOS tools were not started.")
                              .arg(printable_for_message(compiler_tool.found.value().path),
                                   names.error())
                        : QStringLiteral("\"%1\" is a Windows program, and Windows programs "
                                         "open a device for a name such as CON or NUL. %2 The "
                                         "scripts are written; the Windows tools were not "
                                         "started.")
                              .arg(printable_for_message(compiler_tool.found.value().path),
                                   names.error()));
            } else if (dos) {
                // DOS sees every file name in capitals.
                compiler_tool.arguments = {name.toUpper(), name.toUpper()};
            }
        }
        tools.append(std::move(compiler_tool));
    }
    return tools;
}

std::optional<ScriptsApart> scripts_apart(const QString& tournament_script_path,
                                          const QString& photo_script_path)
{
    const QFileInfo tournament(tournament_script_path);
    const QFileInfo photo(photo_script_path);
    // The folders are compared as absolute path texts without following links, so one folder
    // reached through two different paths counts as two.
    if (tournament.absolutePath() == photo.absolutePath())
        return std::nullopt;
    // The names are filled in by a single arg call, which replaces all markers in one pass: a file
    // name that itself holds "%2" is not taken for a marker. "%1" stands twice in the text and
    // gets the photo script's name both times.
    return ScriptsApart{
        QStringLiteral("the scripts are in two folders, and the tournament script names the "
                       "photo script by its name alone (\"ENEMY PICS=%1\"): enemies.exe and the "
                       "game look for %1 beside %2 in \"%3\", not in \"%4\"")
            .arg(printable_for_message(photo.fileName()),
                 printable_for_message(tournament.fileName()),
                 printable_for_message(tournament.absolutePath()),
                 printable_for_message(photo.absolutePath())),
        QStringLiteral("Export both scripts into one folder, or copy %1 beside %2.")
            .arg(printable_for_message(photo.fileName()),
                 printable_for_message(tournament.fileName()))};
}

QString scripts_apart_warning(const QString& tournament_script_path,
                              const QString& photo_script_path)
{
    const std::optional<ScriptsApart> apart =
        scripts_apart(tournament_script_path, photo_script_path);
    if (!apart)
        return {};
    // The problem text carries no full stop, so one is added here; the advice brings its own.
    QString text = apart->problem + QStringLiteral(". ") + apart->advice;
    // The problem is worded to continue a sentence, so its first letter is raised when it stands
    // alone. Indexing is valid because the text always starts with fixed words.
    text[0] = text[0].toUpper();
    return text;
}

} // namespace vrk
