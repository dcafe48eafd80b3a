#include "notes_window.h"

#include "hidden_pictures_window.h"
#include "ui/drag_image.h"
#include "ui/modal.h"

#include <QFile>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

namespace vrk {

NotesWindow::NotesWindow(QWidget* parent) : QDialog(parent, fixed_dialog_flags)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Notes"));
    setFixedSize(522, 377);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    QFile notes(QStringLiteral(":/vrk/notes.txt"));
    notes.open(QIODevice::ReadOnly);

    Text1 = new QTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Notes"));
    Text1->setReadOnly(true);
    Text1->setAcceptRichText(false);
    Text1->setPlainText(QString::fromUtf8(notes.readAll()));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setGeometry(80, 35, 351, 266);
    fit_text();

    Command1 = new QPushButton(QStringLiteral("return"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(95, 320, 311, 26);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &NotesWindow::close_window);

    Image1 = new DragImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Program icon"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/vrk/icon32.png")));
    Image1->set_tag(drag_tag());
    Image1->setGeometry(470, 20, 32, 32);

    // No picture and no border: a place to drop on that nobody sees.
    Image2 = new DragImage(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setAccessibleName(QStringLiteral("Drop spot"));
    Image2->set_tag(drag_tag());
    Image2->setAcceptDrops(true);
    Image2->setGeometry(440, 295, 81, 76);
    connect(Image2, &DragImage::dropped, this, &NotesWindow::picture_dropped);

    Command1->setFocus();
}

void NotesWindow::fit_text()
{
    const QSize room = Text1->contentsRect().size();
    QTextDocument measure;
    measure.setDocumentMargin(Text1->document()->documentMargin());
    measure.setPlainText(Text1->toPlainText());
    // A narrow face shows the long lines with fewer breaks.
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(Text1->font().pointSizeF());
    for (qreal size = font.pointSizeF(); size >= 6; size -= 0.5) {
        font.setPointSizeF(size);
        measure.setDefaultFont(font);
        measure.setTextWidth(room.width());
        if (measure.size().height() <= room.height())
            break;
    }
    Text1->setFont(font);
}

void NotesWindow::close_window()
{
    accept();
}

void NotesWindow::picture_dropped(QWidget* source, const QString& tag)
{
    if (source == Image2 || tag != drag_tag())
        return;
    auto* pictures = new HiddenPicturesWindow(this);
    show_modal(*pictures);
}

} // namespace vrk
