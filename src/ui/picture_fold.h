#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QGroupBox;
class QToolButton;
class QWidget;

namespace vrk {

class PicturePreview;

// A picture for a window whose places are all taken: a small arrow button opens a captioned
// panel with the picture right of everything else, and the window grows by its width; closed,
// the window has its own size again. Nothing else in the window moves.
class PictureFold : public QObject {
    Q_OBJECT
public:
    // The button goes into `button_parent` at `button_place`; the panel, captioned `title`, at
    // the window's right edge, `top` from its top. `what` names the picture for screen readers.
    PictureFold(QWidget& window, QWidget* button_parent, QRect button_place, const QString& title,
                int top, QSize picture_box, const QString& what);

    PicturePreview& preview() const { return *m_preview; }
    QToolButton* button() const { return m_button; }
    QGroupBox* panel() const { return m_panel; }
    bool is_open() const;
    void set_open(bool open);

private:
    QWidget& m_window;
    QSize m_closed_size;
    QToolButton* m_button = nullptr;
    QGroupBox* m_panel = nullptr;
    PicturePreview* m_preview = nullptr;
};

} // namespace vrk
