#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

namespace vrk {

class DragImage;

// The "Notes" window. Dragging its icon onto the hidden spot in the lower right corner opens
// the hidden pictures. It goes as soon as it is closed.
class NotesWindow : public QDialog {
    Q_OBJECT
public:
    static QString drag_tag() { return QStringLiteral("vrk"); }

    explicit NotesWindow(QWidget* parent);

    QTextEdit* text() const { return m_text; }
    DragImage* icon() const { return m_icon; }
    DragImage* drop_spot() const { return m_drop_spot; }

public Q_SLOTS:
    void close_window(); // return
    void picture_dropped(QWidget* source, const QString& tag);

private:
    // The text has no scroll bars, so it is set in the largest size that shows all of it.
    void fit_text();

    QTextEdit* m_text = nullptr;
    QPushButton* m_return = nullptr;
    DragImage* m_icon = nullptr;
    DragImage* m_drop_spot = nullptr;
};

} // namespace vrk
