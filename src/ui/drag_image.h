#pragma once

#include <QLabel>

namespace vrk {

// A picture that can be dragged onto another control of its window and, if it accepts drops,
// reports what was dropped on it: the dragged control and its tag.
class DragImage : public QLabel {
    Q_OBJECT
public:
    explicit DragImage(QWidget* parent = nullptr);

    QString tag() const { return m_tag; }
    void set_tag(const QString& tag) { m_tag = tag; }

    static QString mime_type();

Q_SIGNALS:
    void dropped(QWidget* source, const QString& tag);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool is_own_window_drag(const QDropEvent* event) const;
    QString m_tag;
};

} // namespace vrk
