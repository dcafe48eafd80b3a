#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QWidget;

namespace vrk::testing {

// The visible top-level window called `name`, or null.
QWidget* shown_window(const QString& name);
// Destroys the windows that were closed or discarded (their deleteLater has run).
void drop_discarded_windows();
// A button's or menu's text as it is shown: the "&" before its mnemonic dropped, "&&" as "&".
QString shown_caption(QString text);

// Runs xdotool with `arguments` and returns what it printed.
QString xdotool(const QStringList& arguments);
// The first visible window of the process `pid` whose title matches `title` (a regular
// expression), as xdotool names it, or empty.
QString visible_window(qint64 pid, const QString& title);
// The same, waited for up to `timeout_ms`.
QString wait_for_window(qint64 pid, const QString& title, int timeout_ms = 20000);

// Sends `keys` (xdotool's names) to the window `window`, one after the other, with a moment
// for each: menus open as windows of their own.
void press(const QString& window, const QStringList& keys);
// Why keys cannot be sent to a program here (no X display, no xdotool), or empty.
QString why_keys_cannot_be_sent();

// The real program (vrk-editor built beside the tests), ended on the way out if a case fails
// half-way. It keeps its settings in `config` and its recovery copies in `data`, by default in
// folders of its own: never in the developer's, and a killed run's copy is no question for the
// next test.
struct EditorProcess {
    explicit EditorProcess(const QStringList& arguments = {}, const QString& config = {},
                           const QString& data = {});
    ~EditorProcess();
    EditorProcess(const EditorProcess&) = delete;
    EditorProcess& operator=(const EditorProcess&) = delete;

    // All it has written to standard error so far.
    QString output();
    // It may have ended already, while the test waited for something else.
    bool ended();

    QTemporaryDir own_config;
    QTemporaryDir own_data;
    QProcess process;
    QString errors;
};

} // namespace vrk::testing
