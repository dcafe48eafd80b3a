#include "banner_window.h"

#include <QLabel>

namespace vrk {

BannerWindow::BannerWindow(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("Easter EGG"));
    // Modal to the splash only: it has no control to close it, and the main window that the
    // splash hands over to must not be locked out by it.
    setWindowModality(Qt::WindowModal);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setAccessibleName(QStringLiteral("Vorrkan tournaments banner"));
    image->setPixmap(QPixmap(QStringLiteral(":/vrk/banner.jpg")));
    image->setGeometry(QRect(QPoint(0, 0), image->pixmap().size()));
    // The picture fills the window.
    setFixedSize(image->size());
}

} // namespace vrk
