#pragma once

#include "files/item_file.h"
#include "files/result.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vrk {

// What the list and the check need to know of one listed pilot file.
struct PilotSummary {
    enum class State { Readable, Missing, NotRegular, Unreadable };
    State state = State::Missing;
    // Why the file cannot be exported, in the reader's words, unless it is readable.
    QString problem;
    QString name;
    QString robot;
    bool required_enemy_on = false;
    ItemValue required_enemy;
    QString photo_filename;

    bool readable() const { return state == State::Readable; }
};

// The whole number an item holds, if it holds one (as Required Enemy must).
std::optional<int> whole_number(const ItemValue& value);

// Reads the whole pilot file as the export does, and checks it as the export will.
PilotSummary read_pilot_summary(const QString& path);

// Where the photo tool will look for the photos, and how it sees names.
struct PhotoFolder {
    QString folder;
    bool case_insensitive = false; // a DOS or Windows tool
    bool dos_names = false;        // a DOS tool: only 8.3 names
};

struct TournamentCheckRequest {
    // As listed; findings name them so.
    QStringList paths;
    // Where relative paths count from, as the export reads them; empty: the current folder.
    QString working_folder;
    // The list as it was loaded or last saved in this run, to tell which Required Enemy
    // numbers now name another pilot; empty when there is none to compare with.
    QStringList baseline;
    // Pilot files (by path) whose Required Enemy was set since for the pilot at another path:
    // those are compared with that path instead of the baseline.
    QHash<QString, QString> meant_enemies;
    // At export: the photo script's folder.
    std::optional<PhotoFolder> photos;
    // At export: the two scripts, to warn when they are in two folders.
    QString tournament_script{};
    QString photo_script{};
};

struct TournamentFinding {
    enum class Kind {
        Missing,
        NotRegular,
        Unreadable,
        EnemyNotWhole,
        EnemyNoPilot,
        EnemyItself,
        EnemyMoved,
        ListedTwice,
        PhotoMissing,
        PhotoNotDosName,
        ScriptsApart, // of the export, not of a pilot
    };
    Kind kind = Kind::Missing;
    int position = 0; // from 0; -1 for a finding of the export as a whole
    QString path;
    QString pilot_name;
    QString problem; // what is wrong
    QString advice;  // what to do
    // EnemyMoved: where the pilot meant stands now (for "Renumber"), or -1 when it is gone.
    int renumber_to = -1;
    // The file that was read for the entry: its path, relative ones from the working folder.
    QString file{};

    // A listing that may be meant, rather than a fault.
    bool is_note() const { return kind == Kind::ListedTwice; }
};

// Told how many of the pilots have been read, out of how many.
using CheckProgress = std::function<void(qsizetype done, qsizetype total)>;

// Every finding, in list order. Reads the pilot files several at a time. Safe to run off the
// user-interface thread.
QList<TournamentFinding> check_tournament(const TournamentCheckRequest& request,
                                          const CheckProgress& progress = {});
// The same, with the pilots already read (one summary per path).
QList<TournamentFinding> check_tournament(const TournamentCheckRequest& request,
                                          const QList<PilotSummary>& pilots);
// Reads every listed pilot, several at a time, in list order.
QList<PilotSummary> read_pilot_summaries(const QStringList& paths,
                                         const CheckProgress& progress = {});

// "pilot 3 (Blaze): Required Enemy 41 names no pilot; the tournament has 40".
QString finding_text(const TournamentFinding& finding);
// The same after the source and a colon: "cup.tor: pilot 3 (Blaze): ...".
QString finding_line(const QString& source, const TournamentFinding& finding);

// Sets the Required Enemy of the pilot file at `path` to `enemy`: only the bytes of that item's
// line change, every other byte stays as it is, and the file is replaced only once whole.
Status renumber_required_enemy(const QString& path, int enemy);

} // namespace vrk
