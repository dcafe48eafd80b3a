/*
 * Builds a fixed-size dialog with a caption and four pictures from the program's resources, all of
 * it in the constructor and placed by hand in pixels. Each label is a child of the dialog, so
 * closing the dialog, which then deletes itself, takes them along.
 */
#include "hidden_pictures_window.h"

#include "ui/modal.h"

#include <QLabel>

namespace vrk {

HiddenPicturesWindow::HiddenPicturesWindow(QWidget* parent) : QDialog(parent, fixed_dialog_flags)
{
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("For the first player who beat the author"));
    setFixedSize(451, 296);
    // The deletion waits for the event loop because finished() is emitted from inside the dialog's
    // own code, which still has to return. The window must therefore be made with new.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    auto* label = new QLabel(QStringLiteral("For you: a Tempryx beating the author"), this);
    label->setObjectName(QStringLiteral("Label1"));
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(12);
    label->setFont(font);
    label->setGeometry(30, 10, 406, 26);

    struct Picture {
        const char* file;
        const char* name;
        QPoint place;
    };
    const Picture pictures[] = {
        {"fight1.gif", "Round one", {55, 50}},
        {"fight2.gif", "The blow", {265, 50}},
        {"fight3.gif", "The fall", {55, 185}},
        {"fight4.gif", "Knock-out", {265, 185}},
    };
    int number = 1;
    for (const Picture& picture : pictures) {
        auto* image = new QLabel(this);
        image->setObjectName(QStringLiteral("Image%1").arg(number++));
        image->setAccessibleName(QString::fromLatin1(picture.name));
        image->setPixmap(QPixmap(QStringLiteral(":/vrk/") + QString::fromLatin1(picture.file)));
        // Each picture at its own size.
        image->setGeometry(QRect(picture.place, image->pixmap().size()));
    }
}

} // namespace vrk
