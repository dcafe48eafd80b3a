/*
 * Makes the pilots table's model and window on demand and ties them to the document and the
 * exporter. The window is built on the model, so asking for the window makes both, while the model
 * can also be had alone. Whatever is made during an export starts read-only, and later changes
 * follow the exporter's signal.
 */
#include "pilot_table_controller.h"

#include "document/pilot_list_model.h"
#include "document/pilot_table_model.h"
#include "document/tournament_document.h"
#include "export_controller.h"
#include "pilot_table/pilot_table_window.h"

#include <QWidget>

namespace vrk {

PilotTableController::PilotTableController(QWidget& owner, Desktop& desktop, Settings& settings,
                                           TournamentDocument& document, ExportController& exporter)
    : QObject(&owner), m_owner(owner), m_desktop(desktop), m_settings(settings),
      m_document(document), m_exporter(exporter)
{
    connect(&exporter, &ExportController::running_changed, this, [this](bool running) {
        // With neither made yet there is nothing to tell, because model() and show_table() ask the
        // exporter for its state when they make them.
        if (m_window)
            m_window->set_read_only(running);
        else if (m_model)
            m_model->set_read_only(running);
    });
}

PilotTableModel& PilotTableController::model()
{
    if (!m_model) {
        m_model = new PilotTableModel(m_document.pilot_model(), m_document.undo_stack(), this);
        m_model->set_read_only(m_exporter.running());
        // The list shows what the file now holds.
        connect(m_model, &PilotTableModel::pilot_file_written, this,
                [this](const QString& path) { m_document.pilot_model()->refresh({path}); });
        // A number naming another pilot than it did at the load or save is marked, as the
        // check finds it.
        m_model->set_enemy_meant(
            [this](int row, int enemy) { return m_document.enemy_meant(row, enemy); });
        // After a save or a replaced document, the answers of enemy_meant may differ, so the model
        // is told that they changed.
        connect(&m_document, &TournamentDocument::saved, m_model,
                &PilotTableModel::enemies_meant_changed);
        connect(&m_document, &TournamentDocument::replaced, m_model,
                &PilotTableModel::enemies_meant_changed);
    }
    return *m_model;
}

PilotTableController::~PilotTableController()
{
    // The window shows the model: it goes first.
    delete m_window;
}

void PilotTableController::show_table()
{
    // Also true if the window was deleted in the meantime, in which case a new one is made over
    // the same model.
    if (!m_window) {
        m_window =
            new PilotTableWindow(model(), m_document.undo_stack(), m_desktop, m_settings, &m_owner);
        m_window->set_read_only(m_exporter.running());
        connect(m_window, &PilotTableWindow::open_pilot_requested, this,
                [this](int row, const QString&) { Q_EMIT open_requested(row); });
    }
    m_window->show();
    // show() alone would leave an already open table behind other windows.
    m_window->raise();
    m_window->activateWindow();
}

} // namespace vrk
