/*
 * Shows the findings of a tournament check in a table and turns the user's choices into signals,
 * leaving the repairs to whoever receives them. run() empties the table and starts
 * check_tournament() on a pool thread, and a watcher brings progress and result back to the
 * window's thread, where show_findings() fills the table and the status line. m_watcher stands for
 * the run whose result counts; a new run() takes its place. The buttons follow the selected row
 * and the kind of its finding.
 */
#include "check_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <limits>

namespace vrk {
namespace {

using Kind = TournamentFinding::Kind;

// The double click, the "Locate..." button and its slot share this test, so they agree on which
// findings lead to a search for the file and not to the editor.
bool needs_locating(const TournamentFinding& finding)
{
    return finding.kind == Kind::Missing || finding.kind == Kind::NotRegular;
}

// Progress is counted in int, while a list's size may be wider; a larger count stops at the
// highest int and does not turn negative.
int progress_value(qsizetype value)
{
    return static_cast<int>(std::min<qsizetype>(value, std::numeric_limits<int>::max()));
}

QPushButton* add_button(QHBoxLayout* row, QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    row->addWidget(button);
    return button;
}

} // namespace

void FindingsModel::set_findings(QList<TournamentFinding> findings)
{
    // The reset makes views drop their selection and indexes. A pointer from selected_finding() is
    // no longer good after this.
    beginResetModel();
    m_findings = std::move(findings);
    endResetModel();
}

int FindingsModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a row has no children, and without the 0 the tree view would take each
    // row for a parent of the whole list.
    return parent.isValid() ? 0 : static_cast<int>(m_findings.size());
}

int FindingsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant FindingsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_findings.size())
        return {};
    const TournamentFinding& finding = m_findings.at(index.row());
    // The same in each column: the columns may cut long texts, as lines are not wrapped, and the
    // path has no column of its own.
    if (role == Qt::ToolTipRole)
        return finding.path + u'\n' + finding.problem + u'\n' + finding.advice;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        // A finding of the whole check names no pilot.
        if (finding.position < 0)
            return QString();
        // People count pilots from 1 and Required Enemy counts from 0, so position 2 shows as "3
        // (enemy 2)".
        return QStringLiteral("%1 (enemy %2)").arg(finding.position + 1).arg(finding.position);
    case 1:
        return finding.pilot_name;
    case 2:
        return finding.problem;
    default:
        return finding.advice;
    }
}

QVariant FindingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList titles{QStringLiteral("Position"), QStringLiteral("Pilot"),
                                    QStringLiteral("What is wrong"), QStringLiteral("What to do")};
    return titles.value(section);
}

CheckWindow::CheckWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("frmCheck"));
    setWindowTitle(QStringLiteral("Tournament check"));
    resize(1000, 400);
    // With one thread, a check started while another runs waits in the pool's queue until that one
    // has ended.
    m_pool.setMaxThreadCount(1);

    auto* layout = new QVBoxLayout(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblstatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    m_model = new FindingsModel(this);
    lstfindings = new QTreeView(this);
    lstfindings->setObjectName(QStringLiteral("lstfindings"));
    lstfindings->setAccessibleName(QStringLiteral("Findings"));
    m_status->setBuddy(lstfindings);
    lstfindings->setModel(m_model);
    lstfindings->setRootIsDecorated(false);
    lstfindings->setItemsExpandable(false);
    lstfindings->setUniformRowHeights(true);
    lstfindings->setWordWrap(false);
    lstfindings->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstfindings->setSelectionMode(QAbstractItemView::SingleSelection);
    lstfindings->header()->setStretchLastSection(true);
    lstfindings->setColumnWidth(0, 90);
    lstfindings->setColumnWidth(1, 140);
    lstfindings->setColumnWidth(2, 420);
    layout->addWidget(lstfindings, 1);
    connect(lstfindings, &QTreeView::activated, this, &CheckWindow::lstfindings_DblClick);
    // Must follow setModel(), which gives the view a new selection model; a connection made
    // earlier would be to the old one.
    connect(lstfindings->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CheckWindow::update_buttons);

    auto* buttons = new QHBoxLayout;
    m_renumber = add_button(buttons, this, "cmdrenumber", QStringLiteral("Renumber"));
    m_locate = add_button(buttons, this, "cmdlocate", QStringLiteral("Locate..."));
    buttons->addStretch(1);
    m_check_again = add_button(buttons, this, "cmdagain", QStringLiteral("Check again"));
    QPushButton* m_close = add_button(buttons, this, "cmdclose", QStringLiteral("Close"));
    layout->addLayout(buttons);
    connect(m_renumber, &QPushButton::clicked, this, &CheckWindow::renumber_selected);
    connect(m_locate, &QPushButton::clicked, this, &CheckWindow::locate_selected);
    connect(m_check_again, &QPushButton::clicked, this, &CheckWindow::check_again);
    connect(m_close, &QPushButton::clicked, this, &CheckWindow::close_window);
    // The window holds no data of its own, so Escape may close it as its Close button does.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
            &CheckWindow::close_window);

    update_buttons();
}

// The pool's end waits for a check still running; its watcher goes with the window.
CheckWindow::~CheckWindow() = default;

void CheckWindow::run(TournamentCheckRequest request)
{
    // A check still running goes on to its end beside the new one; its findings are not shown.
    if (m_watcher) {
        // From here the old run can no longer write to the status line or the table. Its watcher
        // deletes itself when the run ends.
        m_watcher->disconnect(this);
        connect(m_watcher, &Watcher::finished, m_watcher, &QObject::deleteLater);
        // A run already over may have sent its finished() before the connection above, so its
        // watcher is deleted here. Asking for deletion twice does no harm.
        if (!m_watcher->isRunning())
            m_watcher->deleteLater();
    }
    m_watcher = new Watcher(this);
    connect(m_watcher, &Watcher::progressValueChanged, this, [this](int done) {
        m_status->setText(QStringLiteral("Checking... %1 of %2 pilots read.")
                              .arg(done)
                              .arg(m_watcher->progressMaximum()));
    });
    connect(m_watcher, &Watcher::finished, this, &CheckWindow::show_findings);
    m_model->set_findings({});
    // Kept for show_findings(), because the request itself is moved into the task below.
    m_photos_unchecked = request.photos_unchecked;
    m_status->setText(QStringLiteral("Checking..."));
    m_checking = true;
    m_check_again->setEnabled(false);
    // Emptying the model clears the selection without selectionChanged(), so the buttons have to
    // be updated by hand.
    update_buttons();
    // The task owns its request, so the caller may change its list meanwhile. The future is set
    // after the signals are connected, so that neither progress nor the end is missed.
    m_watcher->setFuture(QtConcurrent::run(
        &m_pool,
        [](QPromise<QList<TournamentFinding>>& promise, const TournamentCheckRequest& request) {
            promise.setProgressRange(0, progress_value(request.paths.size()));
            // Called on the pool's thread, so it touches the promise and no widget.
            promise.addResult(check_tournament(request, [&promise](qsizetype done, qsizetype) {
                promise.setProgressValue(progress_value(done));
            }));
        },
        std::move(request)));
}

void CheckWindow::show_findings()
{
    // Called once the run has finished, so result() does not hold up the window.
    m_model->set_findings(m_watcher->result());
    m_checking = false;
    m_check_again->setEnabled(true);
    const QList<TournamentFinding>& found_now = findings();
    const auto notes =
        std::count_if(found_now.begin(), found_now.end(),
                      [](const TournamentFinding& finding) { return finding.is_note(); });
    // Notes are counted apart: five findings with two notes give "3 problems and 2 notes found."
    const qsizetype problems = found_now.size() - notes;
    const auto counted = [](qsizetype count, const QString& one, const QString& more) {
        return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : more);
    };
    QStringList found;
    if (problems > 0)
        found.append(counted(problems, QStringLiteral("problem"), QStringLiteral("problems")));
    if (notes > 0)
        found.append(counted(notes, QStringLiteral("note"), QStringLiteral("notes")));
    if (found.isEmpty())
        m_status->setText(QStringLiteral("No problems found."));
    else
        m_status->setText(found.join(QStringLiteral(" and ")) +
                          QStringLiteral(" found. A double click opens the pilot (or "
                                         "\"Locate...\" for a file that is not there)."));
    if (!m_photos_unchecked.isEmpty()) {
        QString unchecked = m_photos_unchecked;
        // There is a first letter to change because the text was tested for being empty.
        unchecked[0] = unchecked[0].toUpper();
        m_status->setText(m_status->text() + u' ' + unchecked + u'.');
    }
    update_buttons();
    // Sent last, when table, status line and buttons already show the new result.
    Q_EMIT checked();
}

// The pointer leads into the model's list and is good until the next set_findings(); it is null
// when no row is selected.
const TournamentFinding* CheckWindow::selected_finding() const
{
    const QModelIndexList selected = lstfindings->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return nullptr;
    const int row = selected.constFirst().row();
    return row < findings().size() ? &findings().at(row) : nullptr;
}

void CheckWindow::update_buttons()
{
    const TournamentFinding* finding = selected_finding();
    // Other kinds of finding have no number to set, and a negative renumber_to means that none is
    // on offer.
    m_renumber->setEnabled(finding && finding->kind == Kind::EnemyMoved &&
                           finding->renumber_to >= 0);
    m_locate->setEnabled(finding && needs_locating(*finding));
}

void CheckWindow::lstfindings_DblClick(const QModelIndex& row)
{
    if (!row.isValid() || row.row() >= findings().size())
        return;
    const TournamentFinding& finding = findings().at(row.row());
    // A finding of the whole check has no entry to open or locate.
    if (finding.position < 0)
        return;
    // The receiver may start a new run(), which empties the list `finding` belongs to, so nothing
    // of it may be used after the signal.
    if (needs_locating(finding))
        Q_EMIT locate_requested(finding.position, finding.path);
    else
        Q_EMIT open_requested(finding.position, finding.path);
}

void CheckWindow::renumber_selected()
{
    if (const TournamentFinding* finding = selected_finding(); finding && finding->renumber_to >= 0)
        Q_EMIT renumber_requested(*finding);
}

void CheckWindow::locate_selected()
{
    if (const TournamentFinding* finding = selected_finding(); finding && needs_locating(*finding))
        Q_EMIT locate_requested(finding->position, finding->path);
}

void CheckWindow::check_again()
{
    Q_EMIT check_requested();
}

void CheckWindow::close_window()
{
    // Hiding keeps the window and lets a running check go on; CheckController::show_check() shows
    // the same window again.
    hide();
}

} // namespace vrk
