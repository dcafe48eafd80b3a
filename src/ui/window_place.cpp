#include "window_place.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <array>

namespace vrk {
namespace {

// The name of the scroll area a fitted window holds, and of the property with its full size.
constexpr char scroll_area_name[] = "fitScrollArea";
constexpr char full_size_property[] = "vrkFullSize";

bool is_fixed(const QWidget& window)
{
    return window.minimumSize() == window.maximumSize();
}

// The controls that Tab reaches in `window`, in Tab's order.
QList<QPointer<QWidget>> tab_chain(QWidget& window)
{
    QList<QPointer<QWidget>> chain;
    for (QWidget* widget = window.nextInFocusChain(); widget && widget != &window;
         widget = widget->nextInFocusChain()) {
        if (widget->window() == &window && (widget->focusPolicy() & Qt::TabFocus) &&
            !widget->focusProxy())
            chain << widget;
    }
    return chain;
}

// Moves the window's controls, where they stand, onto one page inside a scroll area.
void wrap_in_scroll_area(QWidget& window, QSize full)
{
    // Moving controls to a new parent puts them at the end of Tab's order; it is put back.
    const QList<QPointer<QWidget>> chain = tab_chain(window);
    auto* area = new QScrollArea;
    area->setObjectName(QString::fromLatin1(scroll_area_name));
    area->setFrameShape(QFrame::NoFrame);
    // Tab goes from control to control, and the area scrolls to the one it reaches.
    area->setFocusPolicy(Qt::NoFocus);
    if (auto* main = qobject_cast<QMainWindow*>(&window)) {
        // The menu bar stays where it is; the client area scrolls under it.
        area->setWidget(main->takeCentralWidget());
        main->setCentralWidget(area);
        return;
    }
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("fitPage"));
    page->setFixedSize(full);
    const QList<QWidget*> children = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // Dialogs owned by the window stay its own windows.
        if (child->isWindow())
            continue;
        const bool shown = !child->isHidden();
        child->setParent(page);
        if (shown)
            child->show();
    }
    area->setWidget(page);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    for (qsizetype i = 1; i < chain.size(); ++i) {
        if (chain[i - 1] && chain[i])
            QWidget::setTabOrder(chain[i - 1], chain[i]);
    }
}

} // namespace

QMargins frame_margins(const QWidget& window)
{
    if (const QWindow* handle = window.windowHandle(); handle && handle->isVisible())
        return handle->frameMargins();
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    for (const QWindow* other : windows) {
        if (other->isVisible() && !other->frameMargins().isNull())
            return other->frameMargins();
    }
    return {};
}

bool fit_to_screen(QWidget& window, const QScreen* screen)
{
    if (!screen)
        return false;
    const QVariant known = window.property(full_size_property);
    const bool fitted = known.isValid();
    if (!fitted && (!is_fixed(window) || (window.layout() && !qobject_cast<QMainWindow*>(&window))))
        return false;
    const QSize full = fitted ? known.toSize() : window.minimumSize();
    const QSize room = screen->availableGeometry().size().shrunkBy(frame_margins(window));
    if (!fitted && full.width() <= room.width() && full.height() <= room.height())
        return false;

    if (!fitted) {
        window.setProperty(full_size_property, full);
        wrap_in_scroll_area(window, full);
    }
    // A scroll bar needs room beside what it scrolls, which may make the other one needed too.
    const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window);
    QSize size = full;
    for (int pass = 0; pass < 2; ++pass) {
        const bool across = size.width() > room.width();
        const bool down = size.height() > room.height();
        size = full + QSize(down ? bar : 0, across ? bar : 0);
    }
    window.setMinimumSize(QSize(160, 120).boundedTo(room));
    window.setMaximumSize(full + QSize(bar, bar));
    window.resize(size.boundedTo(room));
    return window.width() < full.width() || window.height() < full.height();
}

QRect place_beside(const QRect& owner, QSize wanted, QSize smallest, const QRect& available,
                   const QRect& keep_clear)
{
    // The free strips on each side of the owner, in the order they are tried.
    const std::array<QRect, 4> strips{
        QRect(QPoint(owner.right() + 1, available.top()), available.bottomRight()),
        QRect(QPoint(available.left(), owner.bottom() + 1), available.bottomRight()),
        QRect(available.topLeft(), QPoint(owner.left() - 1, available.bottom())),
        QRect(available.topLeft(), QPoint(available.right(), owner.top() - 1)),
    };
    // The window in a strip: as big as wanted or the strip allows, next to the owner, level
    // with it (beside) or in line with it (above or below), kept inside the strip.
    const auto in_strip = [&](int side) {
        const QRect& strip = strips[side];
        QRect frame(QPoint(), wanted.boundedTo(strip.size()));
        switch (side) {
        case 0:
            frame.moveTopLeft({strip.left(), owner.top()});
            break;
        case 1:
            frame.moveTopLeft({owner.left(), strip.top()});
            break;
        case 2:
            frame.moveTopRight({strip.right(), owner.top()});
            break;
        default:
            frame.moveBottomLeft({owner.left(), strip.bottom()});
            break;
        }
        frame.moveLeft(std::clamp(frame.left(), strip.left(), strip.right() - frame.width() + 1));
        frame.moveTop(std::clamp(frame.top(), strip.top(), strip.bottom() - frame.height() + 1));
        return frame;
    };
    const auto area = [](const QRect& rect) { return qint64(rect.width()) * rect.height(); };
    int best = -1;
    for (int side = 0; side < int(strips.size()); ++side) {
        if (!strips[side].isValid())
            continue;
        const QRect frame = in_strip(side);
        if (frame.size() == wanted)
            return frame;
        if (frame.width() >= smallest.width() && frame.height() >= smallest.height() &&
            (best < 0 || area(frame) > area(in_strip(best))))
            best = side;
    }
    if (best >= 0)
        return in_strip(best);
    // No room beside: over the owner, but below its menu bar.
    const QRect below(QPoint(available.left(), std::max(keep_clear.bottom() + 1, available.top())),
                      available.bottomRight());
    // At its smallest width, so that as little of the owner is covered as can be read.
    QRect frame(QPoint(), QSize(smallest.width(), wanted.height()).boundedTo(below.size()));
    frame.moveTopLeft(
        {std::clamp(owner.left(), below.left(), below.right() - frame.width() + 1), below.top()});
    return frame;
}

QRect place_covering_least(const QRect& owner, QSize wanted, QSize smallest, const QRect& available,
                           const QRect& keep_clear)
{
    const QSize size = wanted.boundedTo(available.size());
    struct Score {
        bool covers_bars = true;
        qint64 covered = 0;
        qint64 area = 0;
        bool operator<(const Score& other) const
        {
            if (covers_bars != other.covers_bars)
                return !covers_bars;
            if (covered != other.covered)
                return covered < other.covered;
            return area > other.area;
        }
    };
    const auto area = [](const QRect& rect) { return qint64(rect.width()) * rect.height(); };
    QRect best;
    Score best_score;
    const auto consider = [&](QRect frame) {
        frame.moveLeft(
            std::clamp(frame.left(), available.left(), available.right() - frame.width() + 1));
        frame.moveTop(
            std::clamp(frame.top(), available.top(), available.bottom() - frame.height() + 1));
        const Score score{frame.intersects(keep_clear), area(frame.intersected(owner)),
                          area(frame)};
        // Ties go to the first tried: beside the owner before the screen's edges.
        if (best.isNull() || score < best_score) {
            best = frame;
            best_score = score;
        }
    };
    // Beside the owner, made smaller if need be, is tried first: it covers nothing.
    consider(place_beside(owner, size, smallest, available, keep_clear));
    const int below_bars = std::max(keep_clear.bottom() + 1, available.top());
    const int height_below_bars = std::min(size.height(), available.bottom() - below_bars + 1);
    for (const int width : {size.width(), std::min(smallest.width(), size.width())}) {
        const int xs[] = {owner.right() + 1, available.right() - width + 1, owner.left() - width,
                          available.left(), owner.left()};
        for (const int x : xs) {
            const int ys[] = {owner.top(), available.top(), available.bottom() - size.height() + 1,
                              owner.bottom() + 1, owner.top() - size.height()};
            for (const int y : ys)
                consider(QRect(x, y, width, size.height()));
            // Lower, to stand below the owner's bars.
            if (height_below_bars >= smallest.height() && height_below_bars < size.height())
                consider(QRect(x, below_bars, width, height_below_bars));
        }
    }
    return best;
}

void place_beside_owner(QWidget& window, int smallest_width, bool covering_least)
{
    const QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : window.screen();
    if (!owner || !screen)
        return;
    const QMargins frame = frame_margins(window);
    const QRect owner_frame = owner->frameGeometry();
    QRect keep_clear(owner_frame.topLeft(),
                     QPoint(owner_frame.right(), owner->geometry().top() - 1));
    if (const auto* main = qobject_cast<const QMainWindow*>(owner); main && main->menuBar())
        keep_clear.setBottom(
            main->menuBar()->mapToGlobal(main->menuBar()->rect().bottomLeft()).y());
    const QSize smallest(std::max(window.minimumSizeHint().width(),
                                  std::min(smallest_width, screen->availableGeometry().width())),
                         window.minimumSizeHint().height());
    const QRect placed = (covering_least ? place_covering_least : place_beside)(
        owner_frame, window.size().grownBy(frame), smallest.grownBy(frame),
        screen->availableGeometry(), keep_clear);
    window.setGeometry(placed.marginsRemoved(frame));
}

} // namespace vrk
