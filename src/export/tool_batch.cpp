/*
 * Runs a batch of compiler tools and, when one of them needs wine and the wine prefix has never
 * been used, makes that prefix first. start() refuses the tools that would open the wrong script,
 * then goes either straight to start_tools() or through prepare_wine(), try_lock() and
 * preparation_finished(), which lead there too. Apart from the destructor nothing here blocks:
 * timers and process signals carry each step on to the next. stop() and the time limit both pass
 * through end_preparation(), whose m_stopped flag keeps a late end of wineboot from starting the
 * tools. The end of each run leads to tell_if_done(), which announces the end of the batch once.
 */
#include "tool_batch.h"

#include "files/item_file.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace vrk {
namespace {

// How often a lock held by another editor or vrk-export is tried again.
constexpr int lock_retry_ms = 200;

// The lock that every user of `prefix` takes to make it ready: beside it, named after it.
QString preparation_lock_path(const QString& prefix)
{
    // cleanPath() drops a trailing slash, which would leave fileName() empty. Both "/home/u/.wine"
    // and "/home/u/.wine/" give "/home/u/..wine.vrk-wineboot.lock", so all users of a prefix meet
    // at one lock.
    const QFileInfo info(QDir::cleanPath(prefix));
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() +
           QStringLiteral(".vrk-wineboot.lock");
}

bool same_file(const QString& one, const QString& other)
{
    // Canonical paths resolve symbolic links, so a link to the script counts as the script. The
    // path of a missing file is empty; without the test below two missing files would pass as the
    // same one.
    const QString canonical = QFileInfo(one).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(other).canonicalFilePath();
}

} // namespace

QString wine_prefix()
{
    // A WINEPREFIX that is set but empty counts as not set.
    if (const QString prefix = qEnvironmentVariable("WINEPREFIX"); !prefix.isEmpty())
        return prefix;
    return QDir::home().filePath(QStringLiteral(".wine"));
}

bool wine_prefix_is_ready(const QString& prefix)
{
    return QFileInfo(QDir(prefix).filePath(QStringLiteral("system.reg"))).isFile();
}

Status check_tool_opens_its_script(const CompilerTool& tool)
{
    // The check concerns the first argument, the name by which the tool opens its script. With no
    // script, no argument or no tool found there is nothing to compare, and that counts as
    // success.
    if (tool.script.isEmpty() || tool.arguments.isEmpty() || !tool.found)
        return Status::success();
    const QString& name = tool.arguments.constFirst();
    const QDir folder(tool.working_directory);
    const QString not_started = QStringLiteral("%1 was not started: ").arg(tool.name);
    QStringList opened;
    if (tool.found.value().kind.kind == ToolKind::Direct) {
        if (QFileInfo(folder.filePath(name)).isFile())
            opened.append(folder.filePath(name));
    } else {
        // DOS and Windows programs open a name in any case: every spelling of it counts.
        const QStringList matches =
            folder.entryList({name}, QDir::Files | QDir::Hidden | QDir::System);
        // entryList() takes the name as a wildcard pattern, so each match is compared as a whole
        // name: "a*.txt" would otherwise bring in "ab.txt" as well.
        for (const QString& match : matches) {
            if (match.compare(name, Qt::CaseInsensitive) == 0)
                opened.append(folder.filePath(match));
        }
    }
    if (opened.isEmpty())
        return Status::failure(not_started +
                               QStringLiteral("\"%1\", the script just written, is "
                                              "no longer in \"%2\".")
                                   .arg(printable_for_message(tool.script),
                                        printable_for_message(tool.working_directory)));
    // On a file system that tells case apart, "CUP.TXT" and "cup.txt" can lie side by side, and
    // either might be opened.
    if (opened.size() > 1)
        return Status::failure(
            not_started +
            QStringLiteral("\"%1\" holds %2, and a %3 program cannot tell them apart: it might "
                           "compile another file than the script just written, \"%4\". Remove "
                           "or rename the others.")
                .arg(printable_for_message(tool.working_directory),
                     printable_for_message(opened.join(QStringLiteral(", "))),
                     tool.found.value().kind.kind == ToolKind::Dos ? QStringLiteral("DOS")
                                                                   : QStringLiteral("Windows"),
                     printable_for_message(tool.script)));
    // A single match can still be another file than the script, so the files themselves are
    // compared, not their names.
    if (!same_file(opened.constFirst(), tool.script))
        return Status::failure(not_started +
                               QStringLiteral("in \"%1\" it would open \"%2\", not the script "
                                              "just written, \"%3\".")
                                   .arg(printable_for_message(tool.working_directory),
                                        printable_for_message(opened.constFirst()),
                                        printable_for_message(tool.script)));
    return Status::success();
}

ToolBatch::ToolBatch(QList<CompilerTool> tools, Starter starter, QObject* parent)
    : QObject(parent), m_starter(std::move(starter))
{
    // The wine program of the first Windows tool also runs wineboot. It has to be read before the
    // tool is moved into its run.
    for (CompilerTool& tool : tools) {
        if (tool.found && tool.found.value().kind.kind == ToolKind::Windows &&
            m_wine_program.isEmpty())
            m_wine_program = tool.found.value().host;
        m_runs.push_back(std::make_unique<ToolRun>(std::move(tool), m_starter));
    }
    // The handlers capture the index by value, and it stays right because m_runs keeps its size
    // and order from here on.
    for (int index = 0; index < size(); ++index) {
        ToolRun& run = *m_runs[index];
        connect(&run, &ToolRun::output_line, this,
                [this, index](const QString& line) { Q_EMIT output_line(index, line); });
        connect(&run, &ToolRun::host_line, this,
                [this, index](const QString& line) { Q_EMIT host_line(index, line); });
        connect(&run, &ToolRun::finished, this, [this, index] {
            Q_EMIT tool_finished(index);
            tell_if_done();
        });
    }
    m_lock_poll.setInterval(lock_retry_ms);
    connect(&m_lock_poll, &QTimer::timeout, this, &ToolBatch::try_lock);
    m_preparation_limit.setSingleShot(true);
    // An interval of 0 stands for "no limit": prepare_wine() then leaves this timer alone.
    m_preparation_limit.setInterval(0);
    connect(&m_preparation_limit, &QTimer::timeout, this, &ToolBatch::preparation_timed_out);
}

ToolBatch::~ToolBatch()
{
    m_lock_poll.stop();
    if (m_preparation) {
        // Disconnected before the kill, so that its end cannot call back into a batch being
        // destroyed. m_lock is declared before m_preparation and so is destroyed after it, which
        // keeps the prefix locked while wineboot is being ended.
        m_preparation->disconnect(this);
        m_preparation->kill();
        m_preparation->waitForFinished(5000);
    }
    for (const std::unique_ptr<ToolRun>& run : m_runs)
        run->disconnect(this);
}

void ToolBatch::set_time_limit(int milliseconds)
{
    for (const std::unique_ptr<ToolRun>& run : m_runs)
        run->set_time_limit(milliseconds);
    m_preparation_limit.setInterval(milliseconds);
}

bool ToolBatch::needs_wine(int index) const
{
    const CompilerTool& tool = m_runs[index]->tool();
    return tool.found && tool.found.value().kind.kind == ToolKind::Windows;
}

bool ToolBatch::is_running() const
{
    // A run that has not started yet is not done either, so this is also true before start() and
    // while wine is being prepared.
    return std::any_of(m_runs.begin(), m_runs.end(),
                       [](const std::unique_ptr<ToolRun>& run) { return !run->is_done(); });
}

bool ToolBatch::all_well() const
{
    return std::none_of(m_runs.begin(), m_runs.end(), [](const std::unique_ptr<ToolRun>& run) {
        return !run->is_done() || run->outcome().failed();
    });
}

void ToolBatch::start()
{
    // Set before any refusal, because a refused run ends at once and tell_if_done() ignores ends
    // that come before the start.
    m_started = true;
    // A tool that would open another file than the one just written is not started at all.
    for (const std::unique_ptr<ToolRun>& run : m_runs) {
        if (Status opens = check_tool_opens_its_script(run->tool()); !opens)
            run->refuse(opens.error());
    }
    // Counted after the refusals: a Windows tool that was just refused is no reason to prepare
    // wine.
    bool wine_wanted = false;
    for (int index = 0; index < size(); ++index)
        wine_wanted = wine_wanted || (!m_runs[index]->is_done() && needs_wine(index));
    // Tools that need no wine wait for the preparation too, since start_tools() starts them all
    // together.
    if (wine_wanted && !wine_prefix_is_ready(wine_prefix())) {
        prepare_wine();
        return;
    }
    start_tools();
}

void ToolBatch::prepare_wine()
{
    Q_EMIT preparing(QStringLiteral("Preparing wine (first use)..."));
    // Waiting for another's preparation counts too: a wineboot that hangs there would hold
    // this batch for ever.
    if (m_preparation_limit.interval() > 0)
        m_preparation_limit.start();
    m_lock = std::make_unique<QLockFile>(preparation_lock_path(wine_prefix()));
    // Making a prefix takes its time: only a lock whose holder is gone is taken over.
    m_lock->setStaleLockTime(0);
    m_waiting_for_lock = true;
    // The first try is made at once, and the poll starts only if another holder has the lock. In
    // any other case try_lock() has already gone on to wineboot or to the tools.
    try_lock();
    if (m_waiting_for_lock)
        m_lock_poll.start();
}

void ToolBatch::try_lock()
{
    if (!m_waiting_for_lock)
        return;
    // A timeout of 0 makes the try return immediately, so waiting for another holder never blocks
    // the event loop.
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError)
            return; // another editor or vrk-export is at it: tried again shortly
        // No lock can be made beside the prefix (a folder that may not be written): wine then
        // makes the prefix itself, where it can.
        pass_host_line(QStringLiteral("(No lock could be made at \"%1\"; wine is prepared "
                                      "without one.)")
                           .arg(printable_for_message(m_lock->fileName())));
    }
    m_waiting_for_lock = false;
    m_lock_poll.stop();
    // Whoever held the lock may have made the prefix ready meanwhile.
    if (wine_prefix_is_ready(wine_prefix())) {
        // Released before the tools start, so that others waiting for this prefix need not wait
        // for them as well.
        m_lock.reset();
        start_tools();
        return;
    }
    Result<std::unique_ptr<QProcess>> started = m_starter(ProgramLaunch{
        m_wine_program, {QStringLiteral("wineboot"), QStringLiteral("--init")}, QDir::homePath()});
    // A wineboot that cannot be started does not fail the batch: the tools are tried all the same,
    // with the reason among their host lines.
    if (!started) {
        pass_host_line(QStringLiteral("wineboot could not be started: ") + started.error());
        m_lock.reset();
        start_tools();
        return;
    }
    m_preparation = std::move(started).value();
    connect(m_preparation.get(), &QProcess::readyReadStandardOutput, this, [this] {
        m_preparation_pending += m_preparation->readAllStandardOutput();
        // Output arrives in arbitrary pieces, so only whole lines are passed on: of "abc\nde",
        // "abc" goes out and "de" waits for the rest. Cutting the bytes before decoding also keeps
        // a character split between two reads intact.
        const qsizetype end = m_preparation_pending.lastIndexOf('\n');
        if (end < 0)
            return;
        for (const QByteArray& line : m_preparation_pending.left(end).split('\n'))
            pass_host_line(QString::fromLocal8Bit(line).remove(u'\r'));
        m_preparation_pending.remove(0, end + 1);
    });
    connect(m_preparation.get(), &QProcess::finished, this, &ToolBatch::preparation_finished);
}

void ToolBatch::preparation_finished()
{
    // Takes what no earlier read delivered; an unfinished last line goes out here as well.
    m_preparation_pending += m_preparation->readAllStandardOutput();
    if (!m_preparation_pending.isEmpty())
        pass_host_line(QString::fromLocal8Bit(m_preparation_pending).trimmed());
    m_preparation_pending.clear();
    const bool crashed = m_preparation->exitStatus() == QProcess::CrashExit;
    const int code = m_preparation->exitCode();
    // This runs inside the process's own finished() signal, so the object must outlive the call
    // and is deleted later. release() also clears m_preparation, which ends is_preparing().
    m_preparation.release()->deleteLater();
    m_lock.reset();
    // After stop() or the time limit only the clearing up above was still needed; the tools must
    // not start any more.
    if (m_stopped)
        return;
    if (crashed || code != 0)
        pass_host_line(QStringLiteral("wineboot --init ended with %1.")
                           .arg(crashed ? QStringLiteral("a crash")
                                        : QStringLiteral("exit code %1").arg(code)));
    start_tools();
}

void ToolBatch::preparation_timed_out()
{
    // The preparation ends first, so that no tool can start while the waiting runs are being
    // closed.
    end_preparation();
    for (const std::unique_ptr<ToolRun>& run : m_runs)
        run->end_at_time_limit_unstarted(QStringLiteral("wine was being prepared (first use)"));
}

void ToolBatch::pass_host_line(const QString& line)
{
    for (int index = 0; index < size(); ++index) {
        // Runs already refused are done and get no more lines.
        if (!m_runs[index]->is_done() && needs_wine(index))
            Q_EMIT host_line(index, line);
    }
}

void ToolBatch::start_tools()
{
    // This limit covers the preparation alone; left running, it would end tools that are already
    // at work.
    m_preparation_limit.stop();
    for (int index = 0; index < size(); ++index) {
        ToolRun& run = *m_runs[index];
        if (run.is_done())
            continue;
        run.start();
        // A run that failed to start is already done and is not announced as started.
        if (run.is_running())
            Q_EMIT tool_started(index);
    }
    // Needed when nothing is left running, such as after every tool was refused or in an empty
    // batch.
    tell_if_done();
}

void ToolBatch::tell_if_done()
{
    if (!m_started || m_told_finished || is_running())
        return;
    // Set before the signal, so that a call made while finished() is being handled cannot send it
    // again.
    m_told_finished = true;
    Q_EMIT finished();
}

void ToolBatch::end_preparation()
{
    // No tool starts after this, whatever wineboot does on its way out.
    m_stopped = true;
    m_waiting_for_lock = false;
    m_lock_poll.stop();
    m_preparation_limit.stop();
    // The process and the lock are not dropped here: preparation_finished() does that once
    // wineboot has really ended, so no one else enters a prefix still being written.
    if (m_preparation && m_preparation->state() != QProcess::NotRunning)
        m_preparation->kill();
}

void ToolBatch::stop()
{
    end_preparation();
    for (const std::unique_ptr<ToolRun>& run : m_runs)
        run->stop();
}

} // namespace vrk
