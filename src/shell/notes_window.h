#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

namespace vrk {

class DragImage;

// "Notes" (Form7). Dragging its icon onto the hidden spot in the lower right corner opens the
// hidden pictures. It goes as soon as it is closed.
class NotesWindow : public QDialog {
    Q_OBJECT
public:
    static QString drag_tag() { return QStringLiteral("vrk"); }

    explicit NotesWindow(QWidget* parent);

    QTextEdit* text() const { return Text1; }
    DragImage* icon() const { return Image1; }
    DragImage* drop_spot() const { return Image2; }

public Q_SLOTS:
    void close_window(); // return
    void picture_dropped(QWidget* source, const QString& tag);

private:
    // The text has no scroll bars, so it is set in the largest size that shows all of it.
    void fit_text();

    QTextEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    DragImage* Image1 = nullptr;
    DragImage* Image2 = nullptr;
};

} // namespace vrk
