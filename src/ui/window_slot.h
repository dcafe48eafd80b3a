#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace vrk {

// A window that holds data: created with its defaults on first use, kept while hidden, and
// discarded (values gone) on demand; the next use creates it afresh.
template <class W> class WindowSlot {
public:
    using Factory = std::function<W*()>;

    explicit WindowSlot(Factory factory) : m_factory(std::move(factory)) {}
    WindowSlot(const WindowSlot&) = delete;
    WindowSlot& operator=(const WindowSlot&) = delete;
    ~WindowSlot() { delete m_window.data(); }

    W& get()
    {
        if (!m_window)
            m_window = m_factory();
        return *m_window;
    }
    W* existing() const { return m_window.data(); }

    void discard()
    {
        if (W* window = m_window.data()) {
            m_window = nullptr;
            window->hide();
            // May run from one of the window's own handlers.
            window->deleteLater();
        }
    }

private:
    Factory m_factory;
    QPointer<W> m_window;
};

// Makes the slot's dialog go (with its values) when the user leaves it other than by accept(),
// its "Save and return": that is, by its close box. Applies to the next time it finishes.
template <class W> W& discard_unless_accepted(WindowSlot<W>& slot, QObject* context)
{
    W& dialog = slot.get();
    QObject::connect(
        &dialog, &QDialog::finished, context,
        [&slot](int result) {
            if (result != QDialog::Accepted)
                slot.discard();
        },
        Qt::SingleShotConnection);
    return dialog;
}

} // namespace vrk
