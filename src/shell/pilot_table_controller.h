#pragma once

#include "pilot_table/pilot_table_window.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace vrk {

class Desktop;
class ExportController;
class PilotTableModel;
class Settings;
class TournamentDocument;

// Tournament > "Pilots table": one table model over the document's pilots and its undo stack,
// so the table's edits and the list's are one history. The model (which reads every pilot
// file whole) and the window are made at first use and kept while hidden. Cells are read-only
// while an export runs.
class PilotTableController : public QObject {
    Q_OBJECT
public:
    PilotTableController(QWidget& owner, Desktop& desktop, Settings& settings,
                         TournamentDocument& document, ExportController& exporter);
    ~PilotTableController() override;

    // Made at the first call.
    PilotTableModel& model();
    // Null until the table was first shown.
    PilotTableWindow* window() const { return m_window; }

    // Shows the table (making it the first time), raised and active.
    void show_table();

Q_SIGNALS:
    // The user asked to open list entry `row` in the pilot editor.
    void open_requested(int row);

private:
    QWidget& m_owner;
    Desktop& m_desktop;
    Settings& m_settings;
    TournamentDocument& m_document;
    ExportController& m_exporter;
    PilotTableModel* m_model = nullptr;
    QPointer<PilotTableWindow> m_window;
};

} // namespace vrk
