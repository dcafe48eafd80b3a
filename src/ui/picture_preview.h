#pragma once

#include "picture_loader.h"
#include "picture_lookup.h"

#include <QFrame>
#include <QFutureWatcher>

class QLabel;

namespace vrk {

// Shows the picture a field names, as the lookup finds it, fitted into a box of fixed size, with
// a line under it saying what the user should know: where it was found, or why it cannot be
// shown. Never a message box. The picture is read off the user-interface thread; a newer name
// replaces one still being read.
class PicturePreview : public QFrame {
    Q_OBJECT
public:
    // `what` names the picture for screen readers: "The pilot's photo".
    PicturePreview(QSize picture_box, const QString& what, QWidget* parent = nullptr);

    // By default only the name as a path is looked at.
    void set_lookup(PictureLookup lookup);
    // Looks `name` up and shows it. While the preview is hidden, this waits until it is shown.
    void show_picture(const QString& name);
    // Looks the last name up again: the file may have come or gone.
    void refresh();

    QLabel* picture_label() const { return m_picture; }
    QLabel* note_label() const { return m_note; }
    QSize picture_box() const { return m_box; }
    // A picture is being read, or waits to be read until the preview is shown.
    bool busy() const { return m_reading || m_stale; }

Q_SIGNALS:
    // The picture, or the line why there is none, is in place for the last name given.
    void picture_shown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void start();
    void finish();
    void show_note(const QString& note);

    QSize m_box;
    QLabel* m_picture = nullptr;
    QLabel* m_note = nullptr;
    PictureLookup m_lookup;
    QString m_name;
    PictureFound m_found;
    QFutureWatcher<LoadedPicture> m_watcher;
    bool m_reading = false; // until the watcher's result is taken
    bool m_stale = false;   // m_name has not been looked up yet
    bool m_pending = false; // a newer name came while the last one was being read
};

} // namespace vrk
