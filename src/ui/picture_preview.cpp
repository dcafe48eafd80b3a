/*
 * Shows a looked-up picture above its note, with at most one background read running. Requests
 * mark the preview stale; start() clears the mark, runs the lookup on the calling thread and hands
 * the path to load_picture(), and the watcher brings the result to finish(). A request that
 * reaches start() during a read sets m_pending, and finish() then drops that result and starts
 * again with the current name.
 */
#include "picture_preview.h"

#include <QLabel>
#include <QPixmap>
#include <QShowEvent>

namespace vrk {
namespace {

// A wrapped line whose wish is the width it is given: a plain wrapped label asks for some
// eighty characters across.
class NoteLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }
};

constexpr int note_lines = 4;
constexpr int gap = 4;

} // namespace

PicturePreview::PicturePreview(QSize picture_box, const QString& what, QWidget* parent)
    : QFrame(parent), m_box(picture_box),
      m_lookup([](const QString& name) { return find_picture(name, {}); })
{
    setObjectName(QStringLiteral("picture_preview"));
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setAccessibleName(what);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setGeometry(QRect(QPoint(0, 0), m_box));

    m_note = new NoteLabel(this);
    m_note->setObjectName(QStringLiteral("picture_note"));
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const int note_height = note_lines * fontMetrics().lineSpacing();
    m_note->setGeometry(0, m_box.height() + gap, m_box.width(), note_height);
    // The size is fixed at the box, the gap and four lines of text, so neither a long note nor a
    // small picture moves the widgets around it.
    setFixedSize(m_box.width(), m_box.height() + gap + note_height);

    connect(&m_watcher, &QFutureWatcher<LoadedPicture>::finished, this, &PicturePreview::finish);
}

void PicturePreview::set_lookup(PictureLookup lookup)
{
    m_lookup = std::move(lookup);
    refresh();
}

void PicturePreview::show_picture(const QString& name)
{
    m_name = name;
    refresh();
}

void PicturePreview::refresh()
{
    // While the preview is hidden only this mark is left, which keeps busy() true until
    // showEvent() starts the lookup.
    m_stale = true;
    if (isVisible())
        start();
}

void PicturePreview::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // What is on disk may have changed while it was hidden.
    m_stale = true;
    start();
}

void PicturePreview::start()
{
    // m_stale stays set here, and several requests during one read lead to a single restart,
    // because start() reads m_name afresh.
    if (m_reading) {
        m_pending = true;
        return;
    }
    m_stale = false;
    m_found = m_lookup(m_name);
    if (m_found.path.isEmpty()) {
        m_picture->clear();
        show_note(m_found.note);
        Q_EMIT picture_shown();
        return;
    }
    m_reading = true;
    m_watcher.setFuture(load_picture(m_found.path, m_box));
}

void PicturePreview::finish()
{
    // This must be cleared before start() is called below, or start() would only set m_pending
    // again and no read would be left to finish.
    m_reading = false;
    if (m_pending) {
        m_pending = false;
        start();
        return;
    }
    const LoadedPicture loaded = m_watcher.result();
    if (loaded.ok()) {
        m_picture->setPixmap(QPixmap::fromImage(loaded.image));
        m_picture->setToolTip(QStringLiteral("%1: %2 x %3 pixels")
                                  .arg(m_found.path)
                                  .arg(loaded.full_size.width())
                                  .arg(loaded.full_size.height()));
        // The lookup's note is shown even on success, since it may warn that the file was found in
        // a place the tool does not look in.
        show_note(m_found.note);
    } else {
        m_picture->clear();
        m_picture->setToolTip(m_found.path);
        show_note(QStringLiteral("cannot show %1: %2").arg(m_name, loaded.problem));
    }
    Q_EMIT picture_shown();
}

void PicturePreview::show_note(const QString& note)
{
    m_note->setText(note);
    // A note too long for its lines is whole in its tooltip.
    m_note->setToolTip(note);
}

} // namespace vrk
