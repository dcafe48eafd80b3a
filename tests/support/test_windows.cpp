#include "test_windows.h"

#include <QApplication>
#include <QWidget>

namespace vrk::testing {

QWidget* shown_window(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

void drop_discarded_windows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace vrk::testing
