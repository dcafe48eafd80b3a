#pragma once

#include "ui/desktop.h"

#include <QObject>

#include <functional>
#include <optional>

class QWidget;

namespace vrk {

class CheckWindow;
struct FileBytesChange;
class PilotListModel;
class TournamentDocument;
struct TournamentCheckRequest;
struct TournamentFinding;

// Tournament "Check" and the mending of what it finds: the check window, Renumber, and the
// entries whose files are not where the project says (Load's relinking and "Locate...").
class CheckController : public QObject {
    Q_OBJECT
public:
    CheckController(QWidget& window, Desktop& desktop, TournamentDocument& document);

    // What the check looks at: the list now, and as it was loaded or saved, and the photos
    // beside the last export's photo script.
    TournamentCheckRequest request() const;
    // The photo script of the tournament's last export, or nothing.
    void set_last_photo_script(std::function<QString()> photo_script)
    {
        m_last_photo_script = std::move(photo_script);
    }
    // Tournament "Check" (F7): shows the check window and checks again.
    void show_check();
    // Offers to use the missing pilot files found beside the project just loaded from
    // `project_path`; true when the list took them.
    bool offer_relink(const QString& project_path);
    // "Locate..." of entry `row`; the other missing entries in the chosen folder follow.
    void locate_pilot(int row);
    // The pilot file at `path` was saved: its Required Enemy now means the pilot at that
    // number in the list as it stands.
    void required_enemy_set(const QString& path);

Q_SIGNALS:
    // A finding asks to open entry `row` in the pilot editor.
    void open_requested(int row);

private:
    // The entry `position` of a finding, unless the list has changed since (then said so).
    int finding_row(int position, const QString& path);
    void locate_finding(int position, const QString& path);
    void renumber(const TournamentFinding& finding);
    // Undo (or redo) of a Renumber: puts the file's bytes back, then `meant` as the pilot the
    // entry's Required Enemy means (nothing: none recorded). False, said, when the file has
    // changed since.
    bool put_back_renumber(const FileBytesChange& change, bool undo, const QString& entry,
                           const std::optional<QString>& meant);

    QWidget& m_window;
    Desktop& m_desktop;
    TournamentDocument& m_document;
    std::function<QString()> m_last_photo_script;
    // "Tournament check", made by its first use.
    CheckWindow* m_check = nullptr;
    FileDialog m_locate_dialog{QStringLiteral("*.plr"), QStringLiteral("plr")};
};

} // namespace vrk
