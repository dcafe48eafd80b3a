#pragma once

#include "pilot_file_edit.h"

#include <QAbstractTableModel>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QUndoStack;

namespace vrk {

// The tournament's pilots as a table: one row per entry of the pilot list (the source model:
// one row per entry in tournament order, answering PilotPathRole), and a column for the enemy
// number, one for each of the 92 items of the pilot file, and one for the file. The pilot
// files are read in the background, a batch at a time; a row not read yet shows no values.
//
// An edit writes the pilot file through the atomic replacement, changing only the edited
// items' lines, and goes onto the undo stack as one step however many pilots it sets; a file
// listed twice gives two rows that change together.
class PilotTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    PilotTableModel(QAbstractItemModel* source, QUndoStack* undo_stack, QObject* parent = nullptr);
    ~PilotTableModel() override;

    // The columns: the enemy number, then the items (those shown by default first, in the order
    // the table shows them, then the others in the pilot windows' order), then the file.
    static constexpr int enemy_column = 0;
    int file_column() const { return int(m_column_items.size()) + 1; }
    // The item a column shows, or 0 for the enemy number and the file.
    int item_of_column(int column) const;
    int column_of_item(int item) const;
    // The columns shown until the user chooses others.
    QList<int> default_columns() const;
    // A name for the column that stays across versions: the item's field name, "enemy", "file".
    QString column_key(int column) const;
    int column_of_key(const QString& key) const;
    // Numbers: the fields with bounds, the switches and every text whose default is a number.
    bool is_numeric_column(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    bool is_read(int row) const;
    bool all_read() const { return m_unread == 0; }
    QString path(int row) const;
    // Item `item` of row `row` as the file holds it; empty while the row is not read.
    QString value(int row, int item) const;
    QString name(int row) const { return value(row, name_item()); }
    // How a Required Enemy value is shown: the number and the name of the pilot it names.
    QString enemy_shown(const QString& number) const;
    // What sorting by `column` compares: a number (a row not read or failed has none) or a text.
    bool sort_number(int row, int column, double& number) const;
    QString sort_text(int row, int column) const;
    // What the find box searches: name, robot and file, in lower case.
    const QString& search_text(int row) const { return m_rows[size_t(row)].search; }

    // Which pilot file (as listed) the Required Enemy number `enemy` of row `row` was meant to
    // name, or empty when nothing is known: a number that now names another file is marked,
    // as the tournament check finds it.
    using EnemyMeant = std::function<QString(int row, int enemy)>;
    void set_enemy_meant(EnemyMeant meant);
    // What the enemies were meant to name changed (a load, a save, a renumbering).
    void enemies_meant_changed() { numbers_moved(); }

    // While an export runs nothing is edited.
    void set_read_only(bool read_only);
    bool is_read_only() const { return m_read_only; }

    // One cell of an edit: the row, the column and the value typed.
    struct CellValue {
        int row = 0;
        int column = 0;
        QString text;
    };
    // Sets every cell, one pilot file after another, as one undo step ("Set Money for 10
    // pilots", "Set 3 fields for 2 pilots"). A value that cannot be stored stops the edit before
    // any file is written; a file that cannot be written is named in one message and the
    // others are written. False when nothing was written.
    bool set_values(const QList<CellValue>& cells);

    // Memory held by the rows and their pilots.
    qsizetype memory() const;

Q_SIGNALS:
    // Something went wrong that the user must hear of (a window shows it).
    void problem_found(const QString& message);
    // Every row has been read.
    void all_rows_read();
    // A pilot file was written or restored by the table, so that its list entry refreshes.
    void pilot_file_written(const QString& path);

private:
    friend class PilotFilesEdit;
    struct Row {
        quint64 id = 0; // a new one for each read asked for: a late result of an old one is dropped
        QString path;
        PackedPilot pilot;
        QString error;  // why the file could not be read
        QString search; // what search_text() gives, made when the row is read
        bool read = false;
    };
    struct ReadResult {
        quint64 id = 0;
        PackedPilot pilot;
        QString error;
        QString search;
    };
    using Batch = std::vector<ReadResult>;
    struct ItemChange {
        int item = 0;
        QByteArray before; // as a reader finds it
        QByteArray after;
    };
    // One file of an edit: its bytes before and after, and the items that changed.
    struct FileChange {
        QString path;
        QByteArray before;
        QByteArray after;
        QList<ItemChange> items;
    };
    static int name_item();
    static QString search_text_of(const PackedPilot& pilot, const QString& path);

    Row new_row(int source_row);
    void ask_read(Row& row);
    void start_reads();
    void take_batch(QFutureWatcher<Batch>* watcher);
    int row_of_id(quint64 id) const;
    void rows_changed(int first, int last);
    void numbers_moved();

    void source_rows_about_to_be_inserted(const QModelIndex& parent, int first, int last);
    void source_rows_inserted(const QModelIndex& parent, int first, int last);
    void source_rows_about_to_be_removed(const QModelIndex& parent, int first, int last);
    void source_rows_removed(const QModelIndex& parent, int first, int last);
    void source_rows_about_to_be_moved(const QModelIndex& parent, int first, int last,
                                       const QModelIndex& destination, int row);
    void source_rows_moved(const QModelIndex& parent, int first, int last,
                           const QModelIndex& destination, int row);
    void source_data_changed(const QModelIndex& top_left, const QModelIndex& bottom_right);
    void source_reset();

    // Puts each file's `before` (undo) or `after` (redo) back, if the file still holds the other;
    // false when any file was left as it stood.
    bool restore(const QList<FileChange>& files, bool undo);
    // The same without telling anyone; `model`, if any, shows the restored values. Returns the
    // problems met, one per file left as it stood.
    static QStringList restore_files(const QList<FileChange>& files, bool undo,
                                     PilotTableModel* model);
    void show_items(const QString& path, const QList<ItemChange>& items, bool undo);

    QPointer<QAbstractItemModel> m_source;
    QPointer<QUndoStack> m_undo_stack;
    std::vector<int> m_column_items; // column - 1 -> item
    std::vector<int> m_item_columns; // item - 1 -> column
    std::vector<Row> m_rows;
    mutable QHash<quint64, int> m_row_of_id;
    mutable bool m_ids_stale = true;
    std::deque<quint64> m_to_read;
    QList<QFutureWatcher<Batch>*> m_running;
    int m_unread = 0;
    int m_batches_done = 0;
    quint64 m_next_id = 1;
    bool m_read_only = false;
    EnemyMeant m_enemy_meant;
    bool m_names_changed = false;
    // A pending insertion or move from the source, for the end signal.
    int m_moving_first = -1, m_moving_last = -1, m_moving_to = -1;
};

} // namespace vrk
