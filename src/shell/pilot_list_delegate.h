#pragma once

#include <QStyledItemDelegate>

namespace vrk {

// Draws a pilot list entry: its path, and at the right, in a quieter colour, the pilot's name
// and robot (PilotNamesRole), which take at most about half the width; a file that cannot be
// used (PilotProblemRole) gets a warning icon.
class PilotListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace vrk
