#pragma once

#include "export/tournament_check.h"

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <functional>

namespace vrk {

// Reads the name and robot of listed pilot files beside the user-interface thread, about a
// thousand at a time, and hands each batch to `show` on that thread: a list of thousands stays
// usable while its names arrive.
class PilotNameReader : public QObject {
    Q_OBJECT
public:
    using Show = std::function<void(const QHash<QString, PilotSummary>&)>;
    PilotNameReader(Show show, QObject* parent);
    // Waits for the batch being read; the rest is dropped.
    ~PilotNameReader() override;

    // Reads these files (again), after those already asked for (a file asked for twice may be
    // read twice).
    void request(const QStringList& paths);
    // Forgets every file asked for; a batch being read is not shown.
    void cancel();
    bool is_reading() const { return m_reading; }

Q_SIGNALS:
    // Every file asked for has been read and shown.
    void idle();

private:
    void start_next();

    Show m_show;
    QStringList m_pending;
    // From a request until its last batch is shown.
    bool m_reading = false;
    // Whether the batch being read was cancelled.
    bool m_cancelled = false;
    QThreadPool m_pool;
    QFutureWatcher<QHash<QString, PilotSummary>> m_watcher;
};

} // namespace vrk
