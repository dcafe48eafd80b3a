#pragma once

// A stand-in for the tournament document's pilot list: one row per entry, the entry's text as
// stored and its file's absolute path as PilotPathRole.

#include "document/pilot_roles.h"

#include <QFileInfo>
#include <QStringListModel>

namespace vrk::testing {

class PilotListModel : public QStringListModel {
public:
    using QStringListModel::QStringListModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == PilotPathRole)
            return QFileInfo(QStringListModel::data(index, Qt::DisplayRole).toString())
                .absoluteFilePath();
        return QStringListModel::data(index, role);
    }
    // Moves one entry as the list's own moves do (one rowsMoved, never a reset).
    bool move(int from, int to) { return moveRows({}, from, 1, {}, to > from ? to + 1 : to); }
    void append(const QString& entry)
    {
        insertRows(rowCount(), 1);
        setData(index(rowCount() - 1), entry);
    }
};

} // namespace vrk::testing
