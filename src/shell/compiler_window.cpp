/*
 * Runs a set of external tools and shows each one's command, output and outcome in a panel of its
 * own. run() clears the previous run, hands the tools to a ToolBatch, builds the panels and then
 * starts the batch, whose signals drive everything after that. The batch, m_panels and m_unshown
 * are parallel: the index a signal carries picks the same tool in each, so they must be filled and
 * cleared together. Output lines wait in m_unshown until a timer or the tool's end moves them to
 * the screen, while host messages are shown as they come.
 */
#include "compiler_window.h"

#include "export/tool_batch.h"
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
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vrk {
namespace {

// The window's least width: room for a command line and a line of output.
constexpr int smallest_width = 640;

// The lines each output box keeps; older ones scroll away.
constexpr int kept_lines = 10000;

// The field and its caption start without a parent; adding the row gives them to the widget that
// holds the form, which then deletes them. Captions repeat from panel to panel, so the accessible
// name has to tell the tool as well.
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

// A button that shows and hides `content`, folded to start with.
QToolButton* add_fold(QFormLayout* form, const QString& title, QWidget* content,
                      const QString& object_name)
{
    auto* fold = new QToolButton;
    fold->setObjectName(object_name);
    fold->setText(title);
    fold->setCheckable(true);
    fold->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    fold->setArrowType(Qt::RightArrow);
    fold->setAutoRaise(true);
    // Hidden explicitly, so that showing the window later does not bring the content up with its
    // parent.
    content->hide();
    // With `content` as the context object, the connection ends when the content is deleted, and
    // the lambda cannot run on a dead widget.
    QObject::connect(fold, &QToolButton::toggled, content, [fold, content](bool open) {
        fold->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        content->setVisible(open);
    });
    form->addRow(fold);
    form->addRow(content);
    return fold;
}

// What runs the tool, in words; the command itself is in the tooltip and the details.
QString host_in_words(const CompilerTool& tool)
{
    // Must come first: a tool that was not found has no kind to switch on.
    if (!tool.found)
        return QStringLiteral("not started");
    switch (tool.found.value().kind.kind) {
    case ToolKind::Dos:
        return tool.show_dosbox_window ? QStringLiteral("Runs in DOSBox (in its window)")
                                       : QStringLiteral("Runs in DOSBox (no window)");
    case ToolKind::Windows:
        return QStringLiteral("Runs through wine");
    case ToolKind::Direct:
        break;
    }
    return QStringLiteral("Runs directly");
}

// Puts the outcome in the label and the box title. For a tool "build" whose outcome text is "exit
// code 1" and a second line, a failure reads "Failed: build exit code 1" under the title "build
// (failed)".
void show_result(QLabel& label, QGroupBox& box, const QString& tool, const ToolOutcome& outcome)
{
    // A tool ended by a stop is not marked as a failure. tool_finished() makes the same test
    // before it brings the window forward, so the two must change together.
    const bool failure = outcome.failed() && outcome.end != ToolOutcome::End::Stopped;
    QFont font = label.font();
    font.setBold(failure);
    label.setFont(font);
    QPalette palette = label.palette();
    // The normal colour comes from the box, because the label's own palette may still hold the red
    // of an earlier failure.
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
    // Narrower, command lines and output would be cut or wrap at every word.
    setMinimumWidth(smallest_width);
    resize(760, 600);

    auto* layout = new QVBoxLayout(this);
    m_warnings_box = new QGroupBox(QStringLiteral("Before the export"), this);
    m_warnings_box->setObjectName(QStringLiteral("frawarnings"));
    auto* warnings_layout = new QVBoxLayout(m_warnings_box);
    m_warnings = new QPlainTextEdit(m_warnings_box);
    m_warnings->setObjectName(QStringLiteral("txtwarnings"));
    m_warnings->setReadOnly(true);
    m_warnings->setAccessibleName(QStringLiteral("Warnings before the export"));
    m_warnings->setMaximumHeight(120);
    warnings_layout->addWidget(m_warnings);
    m_warnings_box->hide();
    m_run_line = new QLabel(this);
    m_run_line->setObjectName(QStringLiteral("lblrun"));
    m_run_line->setAccessibleName(QStringLiteral("Export"));
    QFont bold = m_run_line->font();
    bold.setBold(true);
    m_run_line->setFont(bold);
    m_run_line->setWordWrap(true);
    layout->addWidget(m_run_line);
    layout->addWidget(m_warnings_box);
    // The stretch gives the tool panels the spare height; the header, warnings and buttons keep to
    // what they need.
    m_tools_layout = new QVBoxLayout;
    layout->addLayout(m_tools_layout, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setObjectName(QStringLiteral("cmdstop"));
    m_stop->setAccessibleName(QStringLiteral("Stop the running tools"));
    m_stop->setEnabled(false);
    // Enter in the window must not stop the tools.
    m_stop->setAutoDefault(false);
    connect(m_stop, &QPushButton::clicked, this, &CompilerWindow::stop_tools);
    buttons->addWidget(m_stop);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("cmdclose"));
    connect(m_close, &QPushButton::clicked, this, &CompilerWindow::close_window);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    // The first waiting line starts the timer and those of the next 100 ms join it, so a chatty
    // tool causes about ten updates a second rather than one per line.
    m_show_output.setInterval(100);
    m_show_output.setSingleShot(true);
    connect(&m_show_output, &QTimer::timeout, this, &CompilerWindow::show_output);
}

// Defined here because the header only declares ToolBatch, and the unique_ptr needs the complete
// type to delete it.
CompilerWindow::~CompilerWindow() = default;

bool CompilerWindow::is_running() const
{
    return m_batch && m_batch->is_running();
}

void CompilerWindow::clear()
{
    // Disconnected before it is destroyed, so that no signal sent while the batch goes down
    // reaches a slot that indexes the panels.
    if (m_batch)
        m_batch->disconnect(this);
    m_batch.reset();
    // Deleting the box deletes the widgets inside it and takes it out of the layout. The panel's
    // other pointers dangle from then on, so the list is emptied right after.
    for (const ToolPanel& panel : m_panels)
        delete panel.box;
    m_panels.clear();
    m_unshown.clear();
    // A timer left running would cut short the first interval of the next run.
    m_show_output.stop();
}

void CompilerWindow::show_warnings(const QStringList& warnings, qsizetype count)
{
    m_warnings->setPlainText(warnings.join(u'\n'));
    // The title counts all findings, not the lines listed: 250 findings with 100 lines of text
    // still read "250 warnings".
    m_warnings_box->setTitle(count == 1
                                 ? QStringLiteral("Before the export: 1 warning")
                                 : QStringLiteral("Before the export: %1 warnings").arg(count));
    m_warnings_box->setVisible(count > 0);
}

void CompilerWindow::begin_run(const QString& project_name)
{
    clear();
    show_warnings({}, 0);
    set_header(project_name);
    // Tells run() to keep this header, so the time shown is when the export began and not when its
    // tools started. Warnings set between the two calls stay too, since run() does not touch them.
    m_begun = true;
}

void CompilerWindow::set_header(const QString& project_name)
{
    // Both values go into one arg() call, which fills them in a single pass; a project named
    // "a%2.tor" keeps its "%2" instead of having the time put there.
    m_run_line->setText(
        QStringLiteral("Export of %1 at %2")
            .arg(project_name.isEmpty() ? QStringLiteral("an unsaved tournament") : project_name,
                 QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
}

void CompilerWindow::run(QList<CompilerTool> tools, const QString& project_name)
{
    if (!m_begun)
        set_header(project_name);
    // The header of begin_run() serves one run only; a further run() without it writes its own.
    m_begun = false;
    clear();
    m_batch = std::make_unique<ToolBatch>(std::move(tools), [this](const ProgramLaunch& launch) {
        return m_desktop.start_program(launch);
    });
    // Built in the batch's order and before start(), so every index a signal can carry already has
    // its panel and its list of waiting lines.
    for (int index = 0; index < m_batch->size(); ++index)
        m_panels.push_back(add_panel(m_batch->run(index), index));
    m_unshown.assign(m_batch->size(), {});
    if (!isVisible()) {
        if (!m_placed)
            place_beside_owner();
        // Seen, but the user's work keeps the keyboard.
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
    }
    m_stop->setEnabled(true);
    // Connected before start(), or signals sent during the start would be lost.
    connect(m_batch.get(), &ToolBatch::output_line, this, &CompilerWindow::take_line);
    connect(m_batch.get(), &ToolBatch::host_line, this, &CompilerWindow::take_host_line);
    // This signal names no tool, so each panel shows the text until its own tool starts or ends.
    connect(m_batch.get(), &ToolBatch::preparing, this, [this](const QString& what) {
        for (const ToolPanel& panel : m_panels)
            panel.result->setText(what);
    });
    connect(m_batch.get(), &ToolBatch::tool_started, this, &CompilerWindow::tool_started);
    connect(m_batch.get(), &ToolBatch::tool_finished, this, &CompilerWindow::tool_finished);
    m_batch->start();
    // Takes the real state after the start: if nothing is running by then, Stop is disabled again.
    update_stop_button();
}

void CompilerWindow::tool_started(int index)
{
    const ToolRun& run = m_batch->run(index);
    const ToolPanel& panel = m_panels[index];
    panel.result->setText(QStringLiteral("running..."));
    const QString host = run.host_command();
    panel.host->setToolTip(host);
    // The host command "direct" is a marker rather than a program, so it is put in words here.
    panel.details->setPlainText(QStringLiteral("Command line: %1\nFolder: %2\nRuns: %3")
                                    .arg(run.command_line(), run.tool().working_directory,
                                         host == u"direct" ? QStringLiteral("directly") : host));
}

void CompilerWindow::take_host_line(int index, const QString& line)
{
    const ToolPanel& panel = m_panels[index];
    panel.host_messages->appendPlainText(line);
    panel.host_fold->show();
    // The count is of text blocks in the box: a message with a line break counts as two, and the
    // number stops at kept_lines.
    panel.host_fold->setText(
        QStringLiteral("Host messages (%1)").arg(panel.host_messages->blockCount()));
}

// Builds the widgets for one tool and returns plain pointers to them. All of them end up as
// children of the box, which is what lets clear() free a panel by deleting the box alone. Object
// names end in the index, as in "txtoutput0", to stay distinct between panels.
CompilerWindow::ToolPanel CompilerWindow::add_panel(const ToolRun& run, int index)
{
    const QString& tool = run.tool().name;
    ToolPanel panel;
    panel.box = new QGroupBox(tool, this);
    panel.box->setObjectName(QStringLiteral("fratool%1").arg(index));
    auto* form = new QFormLayout(panel.box);
    // Long paths and lines wrap rather than widen the window past the screen.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    const QString number = QString::number(index);
    panel.command_line =
        add_field(form, QStringLiteral("Command line:"), tool + QStringLiteral(" command line"),
                  QStringLiteral("txtcommand") + number);
    panel.command_line->setText(run.command_line());
    panel.command_line->setToolTip(run.command_line());
    // Setting the text leaves the cursor at its end, which would show only the tail of a long
    // command.
    panel.command_line->setCursorPosition(0);
    panel.folder = add_field(form, QStringLiteral("Folder:"), tool + QStringLiteral(" folder"),
                             QStringLiteral("txtfolder") + number);
    panel.folder->setText(run.tool().working_directory);
    panel.folder->setToolTip(run.tool().working_directory);
    panel.folder->setCursorPosition(0);
    panel.host = add_field(form, QStringLiteral("Runs:"), tool + QStringLiteral(" runs"),
                           QStringLiteral("txthost") + number);
    panel.host->setText(host_in_words(run.tool()));

    panel.details = new QPlainTextEdit;
    panel.details->setObjectName(QStringLiteral("txtdetails") + number);
    panel.details->setReadOnly(true);
    panel.details->setAccessibleName(tool + QStringLiteral(" details"));
    panel.details->setMaximumHeight(80);
    panel.details_fold = add_fold(form, QStringLiteral("Details"), panel.details,
                                  QStringLiteral("cmddetails") + number);

    panel.output = new QPlainTextEdit;
    panel.output->setObjectName(QStringLiteral("txtoutput") + number);
    panel.output->setReadOnly(true);
    panel.output->setAccessibleName(tool + QStringLiteral(" output"));
    panel.output->setMaximumBlockCount(kept_lines);
    panel.output->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Breaks inside a word where it must, so that a long path without spaces still fits the width.
    panel.output->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    panel.output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* output_label = new QLabel(QStringLiteral("Output:"));
    output_label->setBuddy(panel.output);
    form->addRow(output_label, panel.output);

    panel.host_messages = new QPlainTextEdit;
    panel.host_messages->setObjectName(QStringLiteral("txthostmessages") + number);
    panel.host_messages->setReadOnly(true);
    panel.host_messages->setAccessibleName(tool + QStringLiteral(" host messages"));
    panel.host_messages->setMaximumBlockCount(kept_lines);
    panel.host_messages->setMaximumHeight(120);
    panel.host_messages->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    panel.host_fold = add_fold(form, QStringLiteral("Host messages"), panel.host_messages,
                               QStringLiteral("cmdhostmessages") + number);
    // Shown once the host has said something.
    panel.host_fold->hide();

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
    // A running timer is left alone; restarting it at each line would put off the display for as
    // long as the tool keeps writing.
    if (!m_show_output.isActive())
        m_show_output.start();
}

void CompilerWindow::show_output()
{
    for (std::size_t index = 0; index < m_unshown.size(); ++index) {
        if (m_unshown[index].isEmpty())
            continue;
        // One append per tool, however many lines wait, keeps the layout work small.
        m_panels[index].output->appendPlainText(m_unshown[index].join(u'\n'));
        m_unshown[index].clear();
    }
}

void CompilerWindow::tool_finished(int index)
{
    // Brings in the last waiting lines before the result. Left waiting, they would also be added
    // later below the reason that replaces the output of a tool that did not run.
    show_output();
    const ToolRun& run = m_batch->run(index);
    const ToolPanel& panel = m_panels[index];
    if (run.outcome().end == ToolOutcome::End::NotRun) {
        panel.output->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        panel.output->setPlainText(run.outcome().reason);
        panel.host->setText(QStringLiteral("not started"));
    }
    show_result(*panel.result, *panel.box, run.tool().name, run.outcome());
    if (run.outcome().failed() && run.outcome().end != ToolOutcome::End::Stopped) {
        // run() may have set this attribute to open the window quietly; a failure is meant to take
        // the focus.
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        show();
        raise();
        activateWindow();
    }
    update_stop_button();
    // Sent last, and nothing here is used after it: a receiver may call run() again, which
    // replaces the batch and the panels that `run` and `panel` refer to.
    if (!is_running())
        Q_EMIT run_finished();
}

bool CompilerWindow::restore_placement(const QByteArray& saved)
{
    // When the saved bytes cannot be restored this stays false, and the first run places the
    // window beside its owner instead.
    m_placed = restoreGeometry(saved);
    return m_placed;
}

void CompilerWindow::place_beside_owner()
{
    m_placed = true;
    // The qualified name is needed: unqualified, it would find this member and not the free
    // function.
    vrk::place_beside_owner(*this, smallest_width);
}

void CompilerWindow::update_stop_button()
{
    m_stop->setEnabled(is_running());
}

void CompilerWindow::stop_tools()
{
    if (m_batch)
        m_batch->stop();
}

void CompilerWindow::close_window()
{
    // Only hidden, so the batch, the panels and their connections live on: output is still
    // collected, and a failure can show the window again.
    hide();
}

} // namespace vrk
