/*
 * Paints an entry in two passes. The style first draws the background, icon and shortened path,
 * then the names go over the space left free at the right. An entry without names is left to the
 * style alone.
 */
#include "pilot_list_delegate.h"

#include "document/pilot_roles.h"

#include <QApplication>
#include <QPainter>

namespace vrk {

void PilotListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QString names = index.data(PilotNamesRole).toString();
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Set before the text rectangle is asked for below, since the icon takes room from the text.
    if (!index.data(PilotProblemRole).toString().isEmpty()) {
        item.icon = style->standardIcon(QStyle::SP_MessageBoxWarning);
        item.features |= QStyleOptionViewItem::HasDecoration;
    }
    if (names.isEmpty()) {
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        return;
    }
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    // The metrics of the font the names are drawn in; the option's may be the widget's.
    const QFontMetrics metrics(item.font);
    constexpr int gap = 12;
    // In a text width of 400, names 150 wide get min(152, 188) = 152, which leaves 236 for the
    // path after the gap. Names 250 wide are cut to 188. The inner max keeps the width from going
    // negative in a very narrow list.
    const int names_width =
        std::min(metrics.horizontalAdvance(names) + 2, std::max(0, text.width() / 2 - gap));
    // The path gives way first, in its middle: its start and its file name say the most.
    item.text = metrics.elidedText(item.text, Qt::ElideMiddle, text.width() - names_width - gap);
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const bool selected = item.state & QStyle::State_Selected;
    QColor quiet = item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    quiet.setAlphaF(0.6f);
    // The view uses one painter for its entries, so the pen and font are put back afterwards.
    painter->save();
    painter->setPen(quiet);
    painter->setFont(item.font);
    const QRect names_rect(text.right() - names_width, text.top(), names_width, text.height());
    painter->drawText(names_rect, Qt::AlignRight | Qt::AlignVCenter,
                      metrics.elidedText(names, Qt::ElideRight, names_width));
    painter->restore();
}

} // namespace vrk
