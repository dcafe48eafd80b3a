#pragma once

#include "files/result.h"
#include "process/program_launch.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace vrk {

// The game's two compiler tools.
inline const QString enemies_tool = QStringLiteral("enemies.exe");
inline const QString photos_tool = QStringLiteral("photos.exe");

// How a tool is run on this system, decided by the file's content.
enum class ToolKind {
    Direct,  // no "MZ": a native program or a script, started by itself
    Dos,     // "MZ" and nothing else: started through DOSBox
    Windows, // "MZ" leading to a "PE" or "NE" header: started through wine
};

struct ProgramKind {
    ToolKind kind = ToolKind::Direct;
    // A 64-bit Windows program; any other Windows program needs wine's 32-bit half.
    bool is_64_bit = false;

    friend bool operator==(const ProgramKind&, const ProgramKind&) = default;
};

// What the first bytes of `file` (open for reading, seekable) say it is; `executable`: it
// carries its run bit. A file that starts with "MZ" is a DOS or Windows program only when its
// header is whole and agrees with the file's size. Fails saying why it is no program, as the
// end of a sentence starting with the file's name ("is not ...").
Result<ProgramKind> program_kind(QIODevice& file, bool executable);

// Whether DOS can name a file `name`: 1 to 8 characters, and optionally a dot and 1 to 3 more,
// from A-Z, a-z, 0-9 and ! # $ % & ' ( ) - @ ^ _ { } ~, and no device's name (see below).
// Fails saying what is wrong.
Status check_dos_name(QStringView name);
// Whether DOS and Windows (and so wine) open a device instead of a file named `name`: its part
// before the first dot is CON, PRN, AUX, NUL, CLOCK$, COM1 to COM9 or LPT1 to LPT9, in any
// case. Fails saying which device.
Status check_device_name(QStringView name);
// Whether a tool of `kind` can be given the file name `name`: any name for a program started
// directly, no device's name for a Windows one, a DOS name for a DOS one.
Status check_tool_file_name(QStringView name, ToolKind kind);
// A DOS name close to `name`, such as CUP.TRN for "My Cup.trn"; never a device's name.
QString dos_name_suggestion(QStringView name);

// Where a tool given by its bare name is looked for: the folder it will run in, the editor's
// own folder, then the folders of PATH; and what runs the DOS and Windows ones.
struct ToolSearch {
    QString working_directory;
    QString editor_directory;
    QString path_variable;
    // Bare names are looked for in PATH.
    QString dosbox_program = default_dosbox();
    QString wine_program = default_wine();
    // Show DOSBox's window instead of running it without a display.
    bool show_dosbox_window = false;

    // The editor's folder is the running program's; PATH, VRK_DOSBOX, VRK_WINE and
    // VRK_DOSBOX_WINDOW are this process's.
    static ToolSearch from_environment(const QString& working_directory);
    QStringList folders() const;

    static QString default_dosbox() { return QStringLiteral("dosbox"); }
    static QString default_wine() { return QStringLiteral("wine"); }
};

// A tool's file, and what starts it.
struct FoundTool {
    QString path;
    ProgramKind kind;
    QString host; // the DOSBox or wine program; empty for a direct one
};

// Finds `tool`: the first file of that name (any case) in the search's folders that is a
// program this system can run. Fails with a message naming the tool, the folders searched and
// each file passed over, with what to install for the ones that need DOSBox or wine.
Result<FoundTool> find_tool(const QString& tool, const ToolSearch& search);

// One of the compiler's tools, ready to run.
struct CompilerTool {
    QString name;              // enemies.exe or photos.exe
    QStringList arguments;     // its script's file name twice (in capitals for a DOS program)
    QString working_directory; // its own script's folder
    Result<FoundTool> found;   // or why it cannot run
    bool show_dosbox_window = false;
    // The script it compiles, as the export wrote it: the file it opens in its folder must be
    // this one.
    QString script{};
};

// enemies.exe with the tournament script's file name twice and photos.exe with the photo
// script's file name twice, each name one argument, each tool working in its own script's
// folder (a tool finds its script by bare name from there) and looked for there first. A DOS
// tool is not run when either name is no DOS name, nor a DOS or Windows tool when either names
// a device: the tournament script names the photo script. `search` gives the other places to
// look; its working folder is each tool's own.
QList<CompilerTool> compiler_tools(const QString& tournament_script_path,
                                   const QString& photo_script_path);
QList<CompilerTool> compiler_tools(const QString& tournament_script_path,
                                   const QString& photo_script_path, const ToolSearch& search);

// When the scripts are in two folders: the warning that the tournament script names the photo
// script by its name alone, so that enemies.exe and the game look for it beside the tournament
// script, and what to do. Empty when they share a folder.
struct ScriptsApart {
    QString problem; // no full stop: "the scripts are in two folders, ..."
    QString advice;
};
std::optional<ScriptsApart> scripts_apart(const QString& tournament_script_path,
                                          const QString& photo_script_path);
// The same as one text: "The scripts are in two folders, .... Export both ..."
QString scripts_apart_warning(const QString& tournament_script_path,
                              const QString& photo_script_path);

} // namespace vrk
