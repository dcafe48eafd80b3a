/*
 * Filters a pilot list by the text typed in a box. Each change of text reaches find, which puts
 * the proxy between list and entries or takes it out, then restores the selection by tournament
 * row. Those row numbers hold whichever model is shown, so they survive the switch.
 */
#include "pilot_list_find.h"

#include "document/pilot_table_proxy.h"
#include "pilot_list_view.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>

namespace vrk {

PilotListFind::PilotListFind(QWidget& client, PilotListView& list, QAbstractItemModel& entries)
    : QObject(&client), m_list(list), m_entries(entries)
{
    m_proxy = new PilotTableProxy(this);
    show_in_list(&entries);

    m_box = new QLineEdit(&client);
    m_box->setObjectName(QStringLiteral("txtlistfind"));
    m_box->setAccessibleName(QStringLiteral("Find pilots"));
    m_box->setPlaceholderText(QStringLiteral("Find by name, robot or file (Ctrl+F)"));
    m_box->setClearButtonEnabled(true);
    m_box->resize(m_box->width(), m_box->sizeHint().height());
    m_box->installEventFilter(this);
    connect(m_box, &QLineEdit::textChanged, this, &PilotListFind::find);

    auto* go_to_box = new QAction(QStringLiteral("Find"), m_box);
    go_to_box->setObjectName(QStringLiteral("mnufind"));
    go_to_box->setShortcut(QKeySequence::Find);
    connect(go_to_box, &QAction::triggered, this, [this] {
        m_box->setFocus(Qt::ShortcutFocusReason);
        m_box->selectAll();
    });
    // The shortcut belongs to the window that holds the client at this moment, so the client must
    // already be in its final window.
    client.window()->addAction(go_to_box);
}

void PilotListFind::find(const QString& text)
{
    // The selected entry stays selected while it is still shown.
    const int selected = m_list.selected_row();
    m_proxy->set_find_text(text);
    if (m_proxy->is_filtered() && !m_proxy->sourceModel()) {
        m_proxy->setSourceModel(&m_entries);
        show_in_list(m_proxy);
    } else if (!m_proxy->is_filtered() && m_proxy->sourceModel()) {
        // The list leaves the proxy before the proxy loses its source, so the view never shows an
        // emptied proxy. Going the other way, the source is set first.
        show_in_list(&m_entries);
        m_proxy->setSourceModel(nullptr);
    }
    m_list.set_moves_enabled(!m_proxy->is_filtered());
    m_list.select_row(selected);
}

// Connections to the list's old selection model end here, so they must be made again after a
// switch. At the first call there may be no previous one, and deleting null does nothing.
void PilotListFind::show_in_list(QAbstractItemModel* model)
{
    // The view makes a selection model for each model it is given, and leaves the last one.
    QItemSelectionModel* previous = m_list.selectionModel();
    m_list.setModel(model);
    delete previous;
}

void PilotListFind::select_entry(int row)
{
    m_list.select_row(row);
    // Clearing the box runs find at once, so the second try sees the full list. A row of -1 leaves
    // the filter alone, since clearing the selection already gives -1.
    if (m_list.selected_row() != row && m_proxy->is_filtered()) {
        m_box->clear();
        m_list.select_row(row);
    }
}

bool PilotListFind::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !m_box->text().isEmpty()) {
        if (event->type() == QEvent::KeyPress)
            m_box->clear();
        // Accepting the override makes Escape arrive as a key press instead of setting off a
        // shortcut. The press then clears the box and goes no further. With an empty box, Escape
        // keeps its usual effect.
        event->accept();
        return event->type() == QEvent::KeyPress;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vrk
