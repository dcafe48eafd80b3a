/*
 * Builds a dialog with text from the program's resources, a return button and two drag images. One
 * image shows the program's icon and the other is an empty drop target. Both carry the same tag,
 * and a drop on the target reaches picture_dropped, which opens a further dialog above this one.
 * Closing the dialog deletes it.
 */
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
    // However the dialog ends, finished() schedules its deletion, so it must be made with new and
    // no pointer to it may be kept after closing.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    QFile notes(QStringLiteral(":/vrk/notes.txt"));
    notes.open(QIODevice::ReadOnly);

    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setAccessibleName(QStringLiteral("Notes"));
    m_text->setReadOnly(true);
    m_text->setAcceptRichText(false);
    m_text->setPlainText(QString::fromUtf8(notes.readAll()));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setGeometry(80, 35, 351, 266);
    // The text, the scroll bar policies and the geometry must be set before this call, because the
    // fit is measured from them.
    fit_text();

    m_return = new QPushButton(QStringLiteral("return"), this);
    m_return->setObjectName(QStringLiteral("Command1"));
    m_return->setGeometry(95, 320, 311, 26);
    m_return->setDefault(true);
    connect(m_return, &QPushButton::clicked, this, &NotesWindow::close_window);

    m_icon = new DragImage(this);
    m_icon->setObjectName(QStringLiteral("Image1"));
    m_icon->setAccessibleName(QStringLiteral("Program icon"));
    m_icon->setPixmap(QPixmap(QStringLiteral(":/vrk/icon32.png")));
    m_icon->set_tag(drag_tag());
    m_icon->setGeometry(470, 20, 32, 32);

    // No picture and no border: a place to drop on that nobody sees.
    m_drop_spot = new DragImage(this);
    m_drop_spot->setObjectName(QStringLiteral("Image2"));
    m_drop_spot->setAccessibleName(QStringLiteral("Drop spot"));
    m_drop_spot->set_tag(drag_tag());
    m_drop_spot->setAcceptDrops(true);
    m_drop_spot->setGeometry(440, 295, 81, 76);
    connect(m_drop_spot, &DragImage::dropped, this, &NotesWindow::picture_dropped);

    m_return->setFocus();
}

// Tries sizes from the widget's own downwards in half points and stops at the first whose wrapped
// text is no taller than the room. A start of 9 tries 9, 8.5, 8 and so on to 6. If even 6 is too
// tall, the loop ends with 6 still set.
void NotesWindow::fit_text()
{
    const QSize room = m_text->contentsRect().size();
    QTextDocument measure;
    // The same margin as in the shown document, so that wrapping and height match what the widget
    // will lay out.
    measure.setDocumentMargin(m_text->document()->documentMargin());
    measure.setPlainText(m_text->toPlainText());
    // A narrow face shows the long lines with fewer breaks.
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(m_text->font().pointSizeF());
    for (qreal size = font.pointSizeF(); size >= 6; size -= 0.5) {
        font.setPointSizeF(size);
        measure.setDefaultFont(font);
        measure.setTextWidth(room.width());
        if (measure.size().height() <= room.height())
            break;
    }
    m_text->setFont(font);
}

void NotesWindow::close_window()
{
    accept();
}

void NotesWindow::picture_dropped(QWidget* source, const QString& tag)
{
    // The drop spot is a drag image with the right tag too, so a drag from it onto itself has to
    // be ruled out separately.
    if (source == m_drop_spot || tag != drag_tag())
        return;
    // On the heap because show_modal returns at once.
    auto* pictures = new HiddenPicturesWindow(this);
    show_modal(*pictures);
}

} // namespace vrk
