#include "pilot_names.h"

#include <QtConcurrent>

namespace vrk {
namespace {

constexpr qsizetype batch_size = 1024;

} // namespace

PilotNameReader::PilotNameReader(Show show, QObject* parent)
    : QObject(parent), m_show(std::move(show))
{
    // A thread of its own: the application's pool is left to painting, the export's to it.
    m_pool.setMaxThreadCount(1);
    connect(&m_watcher, &QFutureWatcher<QHash<QString, PilotSummary>>::finished, this, [this] {
        if (!std::exchange(m_cancelled, false))
            m_show(m_watcher.result());
        start_next();
    });
}

PilotNameReader::~PilotNameReader()
{
    m_pending.clear();
    m_watcher.disconnect(this);
    m_watcher.waitForFinished();
}

// A batch is in hand from its start until its results have been taken: one that has ended on
// its thread may still have its results on the way, and a new batch set on the watcher then
// would drop them.
void PilotNameReader::request(const QStringList& paths)
{
    m_pending.append(paths);
    if (!m_reading)
        start_next();
}

void PilotNameReader::cancel()
{
    m_pending.clear();
    m_cancelled = m_reading;
}

void PilotNameReader::start_next()
{
    if (m_pending.isEmpty()) {
        m_reading = false;
        Q_EMIT idle();
        return;
    }
    m_reading = true;
    const QStringList batch = m_pending.mid(0, batch_size);
    m_pending.remove(0, batch.size());
    m_watcher.setFuture(QtConcurrent::run(&m_pool, [batch] {
        const QList<PilotSummary> read = read_pilot_summaries(batch);
        QHash<QString, PilotSummary> summaries;
        for (qsizetype index = 0; index < batch.size(); ++index)
            summaries.insert(batch.at(index), read.at(index));
        return summaries;
    }));
}

} // namespace vrk
