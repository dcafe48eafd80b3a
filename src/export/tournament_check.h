#pragma once

#include "files/item_file.h"
#include "files/result.h"

#include <QHash>
#include <QList>
#include <QSet>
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
// The folder of `photo_script`, and how the photo tool found from there sees names.
PhotoFolder photo_folder_of_script(const QString& photo_script);

// A folder's file names, read once for many lookups in it.
class FolderFiles {
public:
    explicit FolderFiles(const QString& folder);
    const QString& folder() const { return m_folder; }
    bool exists() const { return m_exists; }
    // The names in it equal to `name` in any case, the exact spelling first.
    QStringList named(const QString& name, bool any_case) const;

private:
    QString m_folder;
    bool m_exists = false;
    QSet<QString> m_names;
    QHash<QString, QStringList> m_by_lower;
};

// Where the photo tool will find a photo named `photo_name` by a pilot, opening the name as the
// photo script writes it (in capitals), in the folder of `photos`: in any case only when the
// tool is a DOS or Windows program, and for a DOS tool only an 8.3 name.
struct PhotoLookup {
    enum class Outcome {
        Found,      // `path` is the file the tool opens
        Missing,    // no file of that name, as the tool sees names
        NoFolder,   // the folder itself is not there
        NotDosName, // a DOS tool cannot open the name at all (`path`: a file of it, if any)
    };
    Outcome outcome = Outcome::Missing;
    QString name;   // as the photo script writes it and the tool opens it: "ACE.PCX"
    QString path;   // the file found
    QString reason; // unless found: why not, for a sentence that names the photo first

    bool found() const { return outcome == Outcome::Found; }
};
// `files`: the folder's names read beforehand, for many lookups; null reads them now.
PhotoLookup find_photo_as_tool_sees(const QString& photo_name, const PhotoFolder& photos,
                                    const FolderFiles* files = nullptr);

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
    // Without `photos`: why the photos are not checked, for the check window to say beside the
    // findings; empty: nothing to say.
    QString photos_unchecked{};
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
// Asked before each pilot is read, on the threads that read them: true stops the check (the
// program is ending), which then finds nothing.
using CheckAbandoned = std::function<bool()>;

// Every finding, in list order. Reads the pilot files several at a time. Safe to run off the
// user-interface thread.
QList<TournamentFinding> check_tournament(const TournamentCheckRequest& request,
                                          const CheckProgress& progress = {},
                                          const CheckAbandoned& abandoned = {});
// The same, with the pilots already read (one summary per path).
QList<TournamentFinding> check_tournament(const TournamentCheckRequest& request,
                                          const QList<PilotSummary>& pilots);
// Reads every listed pilot, several at a time, in list order.
// Once `abandoned` says so, the pilots not read yet are left as they are made.
QList<PilotSummary> read_pilot_summaries(const QStringList& paths,
                                         const CheckProgress& progress = {},
                                         const CheckAbandoned& abandoned = {});

// "pilot 3 (Blaze): Required Enemy 41 names no pilot; the tournament has 40".
QString finding_text(const TournamentFinding& finding);
// The same after the source and a colon: "cup.tor: pilot 3 (Blaze): ...".
QString finding_line(const QString& source, const TournamentFinding& finding);

// Sets the Required Enemy of the pilot file at `path` to `enemy`: only the bytes of that item's
// line change, every other byte stays as it is, and the file is replaced only once whole.
Status renumber_required_enemy(const QString& path, int enemy);

} // namespace vrk
