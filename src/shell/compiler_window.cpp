#include "compiler_window.h"

#include "export/tool_run.h"
#include "ui/window_place.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vrk {
namespace {

// The lines each output box keeps; older ones scroll away.
constexpr int kept_lines = 10000;

QLineEdit* add_field(QFormLayout* form, const QString& label, const QString& accessible_name,
                     const QString& object_name)
{
    auto* field = new QLineEdit;
    field->setObjectName(object_name);
    field->setReadOnly(true);
    field->setAccessibleName(accessible_name);
    auto* caption = new QLabel(label);
    caption->setBuddy(field);
    form->addRow(caption, field);
    return field;
}

void show_result(QLabel& label, QGroupBox& box, const QString& tool, const ToolOutcome& outcome)
{
    const bool failure = outcome.failed() && outcome.end != ToolOutcome::End::Stopped;
    QFont font = label.font();
    font.setBold(failure);
    label.setFont(font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, failure ? QColor(Qt::red).darker(130)
                                                   : box.palette().color(QPalette::WindowText));
    label.setPalette(palette);
    // A long reason is in the output box whole; its first line says the most.
    label.setText((failure ? QStringLiteral("Failed: ") : QString()) + tool + u' ' +
                  outcome.text().section(u'\n', 0, 0));
    label.setAccessibleName(tool + QStringLiteral(" result"));
    box.setTitle(failure ? tool + QStringLiteral(" (failed)") : tool);
}

} // namespace

CompilerWindow::CompilerWindow(Desktop& desktop, QWidget* owner)
    : QDialog(owner), m_desktop(desktop)
{
    setObjectName(QStringLiteral("frmCompiler"));
    setWindowTitle(QStringLiteral("Compiler"));
    setModal(false);
    resize(760, 600);

    auto* layout = new QVBoxLayout(this);
    frawarnings = new QGroupBox(QStringLiteral("Before the export"), this);
    frawarnings->setObjectName(QStringLiteral("frawarnings"));
    auto* warnings_layout = new QVBoxLayout(frawarnings);
    txtwarnings = new QPlainTextEdit(frawarnings);
    txtwarnings->setObjectName(QStringLiteral("txtwarnings"));
    txtwarnings->setReadOnly(true);
    txtwarnings->setAccessibleName(QStringLiteral("Warnings before the export"));
    txtwarnings->setMaximumHeight(120);
    warnings_layout->addWidget(txtwarnings);
    frawarnings->hide();
    layout->addWidget(frawarnings);
    m_tools_layout = new QVBoxLayout;
    layout->addLayout(m_tools_layout, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdstop = new QPushButton(QStringLiteral("Stop"), this);
    cmdstop->setObjectName(QStringLiteral("cmdstop"));
    cmdstop->setAccessibleName(QStringLiteral("Stop the running tools"));
    cmdstop->setEnabled(false);
    // Enter in the window must not stop the tools.
    cmdstop->setAutoDefault(false);
    connect(cmdstop, &QPushButton::clicked, this, &CompilerWindow::cmdstop_Click);
    buttons->addWidget(cmdstop);
    cmdclose = new QPushButton(QStringLiteral("Close"), this);
    cmdclose->setObjectName(QStringLiteral("cmdclose"));
    connect(cmdclose, &QPushButton::clicked, this, &CompilerWindow::cmdclose_Click);
    buttons->addWidget(cmdclose);
    layout->addLayout(buttons);

    m_show_output.setInterval(100);
    m_show_output.setSingleShot(true);
    connect(&m_show_output, &QTimer::timeout, this, &CompilerWindow::show_output);
}

CompilerWindow::~CompilerWindow() = default;

bool CompilerWindow::is_running() const
{
    return std::any_of(m_runs.begin(), m_runs.end(),
                       [](const std::unique_ptr<ToolRun>& run) { return !run->is_done(); });
}

void CompilerWindow::clear()
{
    for (const std::unique_ptr<ToolRun>& run : m_runs)
        run->disconnect(this);
    m_runs.clear();
    for (const ToolPanel& panel : m_panels)
        delete panel.box;
    m_panels.clear();
    m_unshown.clear();
    m_show_output.stop();
}

void CompilerWindow::show_warnings(const QStringList& warnings, qsizetype count)
{
    txtwarnings->setPlainText(warnings.join(u'\n'));
    frawarnings->setTitle(count == 1 ? QStringLiteral("Before the export: 1 warning")
                                     : QStringLiteral("Before the export: %1 warnings").arg(count));
    frawarnings->setVisible(count > 0);
}

void CompilerWindow::run(QList<CompilerTool> tools)
{
    clear();
    for (CompilerTool& tool : tools)
        m_runs.push_back(
            std::make_unique<ToolRun>(std::move(tool), [this](const ProgramLaunch& launch) {
                return m_desktop.start_program(launch);
            }));
    for (int index = 0; index < int(m_runs.size()); ++index)
        m_panels.push_back(add_panel(*m_runs[index], index));
    m_unshown.assign(m_runs.size(), {});
    if (!isVisible()) {
        if (!m_placed)
            place_beside_owner();
        // Seen, but the user's work keeps the keyboard.
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
    }
    cmdstop->setEnabled(true);
    for (int index = 0; index < int(m_runs.size()); ++index) {
        ToolRun& run = *m_runs[index];
        connect(&run, &ToolRun::output_line, this,
                [this, index](const QString& line) { take_line(index, line); });
        connect(&run, &ToolRun::finished, this, [this, index] { tool_finished(index); });
        run.start();
        if (!run.host_command().isEmpty()) {
            m_panels[index].host->setText(run.host_command());
            m_panels[index].host->setToolTip(run.host_command());
            m_panels[index].host->setCursorPosition(0);
        }
    }
    update_stop_button();
}

CompilerWindow::ToolPanel CompilerWindow::add_panel(const ToolRun& run, int index)
{
    const QString& tool = run.tool().name;
    ToolPanel panel;
    panel.box = new QGroupBox(tool, this);
    panel.box->setObjectName(QStringLiteral("fratool%1").arg(index));
    auto* form = new QFormLayout(panel.box);
    const QString number = QString::number(index);
    panel.command_line =
        add_field(form, QStringLiteral("Command line:"), tool + QStringLiteral(" command line"),
                  QStringLiteral("txtcommand") + number);
    panel.command_line->setText(run.command_line());
    panel.command_line->setCursorPosition(0);
    panel.folder = add_field(form, QStringLiteral("Folder:"), tool + QStringLiteral(" folder"),
                             QStringLiteral("txtfolder") + number);
    panel.folder->setText(run.tool().working_directory);
    panel.folder->setCursorPosition(0);
    panel.host =
        add_field(form, QStringLiteral("Runs through:"), tool + QStringLiteral(" runs through"),
                  QStringLiteral("txthost") + number);

    panel.output = new QPlainTextEdit;
    panel.output->setObjectName(QStringLiteral("txtoutput") + number);
    panel.output->setReadOnly(true);
    panel.output->setAccessibleName(tool + QStringLiteral(" output"));
    panel.output->setMaximumBlockCount(kept_lines);
    panel.output->setLineWrapMode(QPlainTextEdit::NoWrap);
    panel.output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* output_label = new QLabel(QStringLiteral("Output:"));
    output_label->setBuddy(panel.output);
    form->addRow(output_label, panel.output);

    panel.result = new QLabel(QStringLiteral("running..."));
    panel.result->setObjectName(QStringLiteral("lblresult") + number);
    panel.result->setAccessibleName(tool + QStringLiteral(" result"));
    panel.result->setWordWrap(true);
    // A long path must not widen the window beyond the screen; the output box holds it whole.
    panel.result->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    panel.result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(panel.result);
    m_tools_layout->addWidget(panel.box, 1);
    return panel;
}

void CompilerWindow::take_line(int index, const QString& line)
{
    QStringList& unshown = m_unshown[index];
    unshown.append(line);
    // Lines the box would drop at once are not kept either.
    if (unshown.size() > kept_lines)
        unshown.removeFirst();
    if (!m_show_output.isActive())
        m_show_output.start();
}

void CompilerWindow::show_output()
{
    for (std::size_t index = 0; index < m_unshown.size(); ++index) {
        if (m_unshown[index].isEmpty())
            continue;
        m_panels[index].output->appendPlainText(m_unshown[index].join(u'\n'));
        m_unshown[index].clear();
    }
}

void CompilerWindow::tool_finished(int index)
{
    show_output();
    const ToolRun& run = *m_runs[index];
    const ToolPanel& panel = m_panels[index];
    if (run.outcome().end == ToolOutcome::End::NotRun) {
        panel.output->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        panel.output->setPlainText(run.outcome().reason);
        panel.host->setText(QStringLiteral("not started"));
    }
    show_result(*panel.result, *panel.box, run.tool().name, run.outcome());
    if (run.outcome().failed() && run.outcome().end != ToolOutcome::End::Stopped) {
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        show();
        raise();
        activateWindow();
    }
    update_stop_button();
    if (!is_running())
        Q_EMIT run_finished();
}

bool CompilerWindow::restore_placement(const QByteArray& saved)
{
    m_placed = restoreGeometry(saved);
    return m_placed;
}

void CompilerWindow::place_beside_owner()
{
    m_placed = true;
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : this->screen();
    if (!owner || !screen)
        return;
    const QMargins frame = frame_margins(*this);
    const QRect owner_frame = owner->frameGeometry();
    // The owner's title bar and menus.
    QRect keep_clear(owner_frame.topLeft(),
                     QPoint(owner_frame.right(), owner->geometry().top() - 1));
    if (const auto* main = qobject_cast<const QMainWindow*>(owner); main && main->menuBar())
        keep_clear.setBottom(
            main->menuBar()->mapToGlobal(main->menuBar()->rect().bottomLeft()).y());
    const QRect placed =
        place_beside(owner_frame, size().grownBy(frame), minimumSizeHint().grownBy(frame),
                     screen->availableGeometry(), keep_clear);
    // The client area: before its first showing a window's frame is not known to it, and
    // a position given to move() would then be taken for the client's, putting the title
    // bar over the owner's menus.
    setGeometry(placed.marginsRemoved(frame));
}

void CompilerWindow::update_stop_button()
{
    cmdstop->setEnabled(is_running());
}

void CompilerWindow::cmdstop_Click()
{
    for (const std::unique_ptr<ToolRun>& run : m_runs)
        run->stop();
}

void CompilerWindow::cmdclose_Click()
{
    hide();
}

} // namespace vrk
