#pragma once

#include "files/item_file.h"
#include "files/pilot_record.h"
#include "files/result.h"
#include "files/tournament_project.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vrk {

// Writes the heads of the two compiler inputs: the tournament script (read by enemies.exe) and
// the photo script (read by photos.exe). The pilots' parts follow them (write_export_scripts()).
class ScriptWriter {
public:
    ScriptWriter(QIODevice& tournament_script, QIODevice& photo_script);

    // The head of the tournament script. `photo_script_name` is the photo script's file name
    // without its folder, as the tournament script refers to it.
    void write_tournament_section(const TournamentProperties& properties,
                                  const QString& photo_script_name);
    // The head of the photo script.
    void write_photo_head();

    // Fails if either device refused any of the lines.
    Status finish();

private:
    ItemFileWriter m_tournament;
    ItemFileWriter m_photo;
};

// `text` in capitals as a script line writes it (a letter whose capital the script's code page
// cannot hold keeps its case).
QString script_upper_case(QStringView text);

// Refuses values that the scripts cannot carry as they are: a character of a tournament field
// or of the photo script's name (written into the tournament script) that the code page lacks.
Status check_export_values(const TournamentProperties& properties,
                           const QString& photo_script_name);

// The two scripts' bytes.
struct ExportScripts {
    QByteArray tournament_script;
    QByteArray photo_script;
};

// Told how many of the listed pilots have been read so far, out of how many. Called on the
// thread that runs the export.
using ExportProgress = std::function<void(qsizetype pilots_done, qsizetype pilots_total)>;

// Asked on the thread that runs the export, every few milliseconds while it waits for another
// export to the same folders, between runs of pilots and once more before the scripts are put
// in place: true abandons the export (the program is ending), which then leaves every file as
// it was. Once both scripts are being put in place, it is no longer asked.
using ExportAbandoned = std::function<bool()>;

// What an abandoned export returns.
Status export_abandoned();

// Where write_export_scripts() puts a script, and how its failures name it.
struct ScriptOutput {
    QIODevice& device;
    QString name;
};

// Writes both scripts from the project as they are made, reading and checking every listed
// pilot file (several at a time, written in list order); memory stays small however long the
// scripts grow. Relative pilot paths count from the current folder. On a failure, or once
// `abandoned` says so, the devices hold part of the scripts, for the caller to throw away.
Status write_export_scripts(const TournamentProject& project, const QString& photo_script_name,
                            ScriptOutput tournament_script, ScriptOutput photo_script,
                            const ExportProgress& progress = {},
                            const ExportAbandoned& abandoned = {});

// The same, into memory.
Result<ExportScripts> build_export_scripts(const TournamentProject& project,
                                           const QString& photo_script_name,
                                           const ExportProgress& progress = {});

// True when both names lead to the same file (or would, once created).
bool same_file(const QString& a, const QString& b);

// Refuses script names that would overwrite each other or one of the listed pilot files, and a
// photo script's name that the tournament script cannot carry on its line.
Status check_export_targets(const QString& tournament_script_path, const QString& photo_script_path,
                            const QStringList& pilot_paths);

// The whole export without the tools: checks the names, writes both scripts into temporary
// files beside them (the photo script is named in the tournament script by its file name
// without folder) and puts both in place together. Nothing on disk changes when it fails. An
// export to the same folders in another program or thread waits for this one to end. Safe to
// run off the user-interface thread: it only reads the current folder.
Status export_tournament(const TournamentProject& project, const QString& tournament_script_path,
                         const QString& photo_script_path, const ExportProgress& progress = {},
                         const ExportAbandoned& abandoned = {});

} // namespace vrk
