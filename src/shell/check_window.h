#pragma once

#include "export/tournament_check.h"

#include <QAbstractTableModel>
#include <QFutureWatcher>
#include <QList>
#include <QThreadPool>
#include <QWidget>

class QLabel;
class QPushButton;
class QTreeView;

namespace vrk {

// The findings as rows: position, pilot, what is wrong, what to do. A model rather than one
// item per row, so that tens of thousands of findings show at once.
class FindingsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void set_findings(QList<TournamentFinding> findings);
    const QList<TournamentFinding>& findings() const { return m_findings; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<TournamentFinding> m_findings;
};

// "Tournament check": every finding of the check as a row (position, pilot, what is wrong,
// what to do). Not modal: the user mends one finding after the other in the main window. The
// check runs beside the user-interface thread, so a long list never holds the window.
class CheckWindow : public QWidget {
    Q_OBJECT
public:
    explicit CheckWindow(QWidget* owner);
    // Waits for a check still running.
    ~CheckWindow() override;

    // Checks the list in `request` in place of what the window showed.
    void run(TournamentCheckRequest request);
    // From run() until its findings are shown.
    bool is_checking() const { return m_checking; }
    const QList<TournamentFinding>& findings() const { return m_model->findings(); }
    // The finding of the selected row, if any.
    const TournamentFinding* selected_finding() const;

    QTreeView* lstfindings = nullptr;

public Q_SLOTS:
    // A double click: "Locate..." for a file that is not there, otherwise the pilot editor.
    void lstfindings_DblClick(const QModelIndex& row);
    void renumber_selected();
    void locate_selected();
    void check_again();
    void close_window();

Q_SIGNALS:
    void open_requested(int position, const QString& path);
    void locate_requested(int position, const QString& path);
    void renumber_requested(const vrk::TournamentFinding& finding);
    void check_requested();
    // The findings of a check are shown.
    void checked();

private:
    void show_findings();
    void update_buttons();

    QLabel* m_status = nullptr;
    QPushButton* m_renumber = nullptr;
    QPushButton* m_locate = nullptr;
    QPushButton* m_check_again = nullptr;
    FindingsModel* m_model = nullptr;
    using Watcher = QFutureWatcher<QList<TournamentFinding>>;
    QThreadPool m_pool;
    Watcher* m_watcher = nullptr; // of the last check
    bool m_checking = false;
    // Why the photos were not looked at, said after the findings; empty when they were.
    QString m_photos_unchecked;
};

} // namespace vrk
