#pragma once

#include "export/compiler_tools.h"
#include "ui/desktop.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vrk {

class ToolBatch;
class ToolRun;

// "Compiler": the compiler tools of the last export as they run: each one's command line, the
// folder it works in, what runs it (directly, wine or DOSBox), what it says as it says it, and
// how it ended. A dialog that is not modal: the editor stays usable while the tools run. It
// first opens beside its owner, clear of the owner's menus, and then stays where the user puts
// it. A failure is marked and brings the window forward; a clean run leaves the user alone.
class CompilerWindow : public QDialog {
    Q_OBJECT
public:
    CompilerWindow(Desktop& desktop, QWidget* owner);
    // Tools still running are ended with the window.
    ~CompilerWindow() override;

    // A new export of the project `project_name` (its file name; empty for one never saved)
    // begins: the last run's text goes, tools of it still running are stopped, and the header
    // "Export of cup.tor at 14:32:05" says which run follows.
    void begin_run(const QString& project_name);
    // Starts `tools`, all at once, in place of any earlier run (tools of that one still
    // running are stopped: their scripts have just been replaced), under the header of
    // begin_run(), which it gives itself when none came since the last run.
    void run(QList<CompilerTool> tools, const QString& project_name = {});
    QLabel* run_header() const { return m_run_line; }
    // What the check before the export found (`count` findings, of which `warnings` may tell
    // only the first), shown above the tools; none hides the box.
    void show_warnings(const QStringList& warnings, qsizetype count);
    QPlainTextEdit* warnings() const { return m_warnings; }
    bool is_running() const;

    // One tool's part of the window.
    struct ToolPanel {
        QGroupBox* box = nullptr;
        QLineEdit* command_line = nullptr;
        QLineEdit* folder = nullptr;
        QLineEdit* host = nullptr;
        QPlainTextEdit* output = nullptr;
        // What the host said of its own (wine, and its preparation), folded away.
        QToolButton* host_fold = nullptr;
        QPlainTextEdit* host_messages = nullptr;
        // The full command that runs the tool, folded away under "Details".
        QToolButton* details_fold = nullptr;
        QPlainTextEdit* details = nullptr;
        QLabel* result = nullptr;
    };
    const ToolPanel& panel(int index) const { return m_panels.at(index); }
    int panel_count() const { return int(m_panels.size()); }

    // The window's size and place, for keeping them across runs: what placement() gave, handed
    // to restore_placement() before the first run, puts the window back there.
    QByteArray placement() const { return saveGeometry(); }
    bool restore_placement(const QByteArray& saved);

public Q_SLOTS:
    // "Stop": ends the tools still running.
    void stop_tools();
    // "Close": hides the window; tools still running go on.
    void close_window();

Q_SIGNALS:
    // Every tool of the run has ended.
    void run_finished();

private:
    ToolPanel add_panel(const ToolRun& run, int index);
    void take_line(int index, const QString& line);
    void take_host_line(int index, const QString& line);
    void set_header(const QString& project_name);
    void tool_started(int index);
    // Shows the lines that came since the last time, in one go per tool.
    void show_output();
    void tool_finished(int index);
    void clear();
    void update_stop_button();
    // Beside the owner where the screen has room, never over its menu bar.
    void place_beside_owner();

    Desktop& m_desktop;
    QVBoxLayout* m_tools_layout = nullptr;
    QLabel* m_run_line = nullptr;
    bool m_begun = false;
    QGroupBox* m_warnings_box = nullptr;
    QPlainTextEdit* m_warnings = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_close = nullptr;
    std::unique_ptr<ToolBatch> m_batch;
    std::vector<ToolPanel> m_panels;
    bool m_placed = false;
    // Lines not yet shown, per tool: a tool that writes without end is shown in batches, so
    // the window keeps answering.
    std::vector<QStringList> m_unshown;
    QTimer m_show_output;
};

} // namespace vrk
