#pragma once

#include "export/tournament_check.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>

#include <functional>

namespace vrk {

class PilotNameReader;

// The tournament's pilot entries in tournament order, one row each (roles in pilot_roles.h).
// Only the document changes the rows, through the functions below, each announced to views
// with its own begin/end pair. Each entry's name and robot are read beside the user-interface
// thread as rows come in or are refreshed.
class PilotListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // `resolve` gives an entry's absolute path.
    using Resolve = std::function<QString(const QString&)>;
    PilotListModel(Resolve resolve, QObject* parent);
    ~PilotListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QHash<int, QByteArray> roleNames() const override;

    const QStringList& entries() const { return m_entries; }
    QString path(int row) const;

    // Reads the names of the entries with these absolute paths again (after a save, a change
    // on disk or a relink).
    void refresh(const QStringList& paths);
    // Every entry read again (after the entries' base folder moved).
    void refresh_all();
    // Whether names are still being read.
    bool reading_names() const;
    // Whether entry `row`'s name, robot or file holds `text`, in any case.
    bool matches(int row, const QString& text) const;

    // For the document.
    void insert_entries(int row, const QStringList& entries);
    void remove_entries(int row, int count);
    void move_entry(int from, int to);
    // Entries `rows` (each once) become `entries`, one for each.
    void set_entries(const QList<int>& rows, const QStringList& entries);
    void reset_entries(const QStringList& entries);

Q_SIGNALS:
    // Every name asked for has been read.
    void names_read();

private:
    void show_summaries(const QHash<QString, PilotSummary>& summaries);
    // One dataChanged() for each run of neighbouring rows among `rows`.
    void rows_changed(QList<int> rows, const QList<int>& roles);
    // The rows of each resolved path, made again only after the entries change, so that a
    // batch of names finds its rows without walking the whole list.
    const QMultiHash<QString, int>& rows_by_path();

    Resolve m_resolve;
    QStringList m_entries;
    // By absolute path, as read.
    QHash<QString, PilotSummary> m_summaries;
    QMultiHash<QString, int> m_rows_by_path;
    bool m_rows_known = false;
    PilotNameReader* m_names = nullptr;
};

} // namespace vrk
