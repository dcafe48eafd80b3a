#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace vrk {

// SIGINT, SIGTERM and SIGHUP, caught for as long as this lives and told in the event loop of
// the thread that made it, where the program can end its tools and its work in order before
// it ends by the signal. A signal the caller had ignored (nohup, a background job) stays
// ignored. One at a time per program.
class EndingSignals : public QObject {
    Q_OBJECT
public:
    explicit EndingSignals(QObject* parent = nullptr);
    ~EndingSignals() override;
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    // Whether the signals are caught (the pipe they go through could be made).
    bool is_catching() const { return m_notifier != nullptr; }
    // The first signal caught so far, or 0; also one that came since the event loop last ran.
    int take();

Q_SIGNALS:
    // The first of them came. Comes once, in the event loop; a signal take() found first is
    // not told again.
    void caught(int signal);

private:
    static void note(int signal);

    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_first = 0;
};

// SIGINT, SIGTERM and SIGHUP, caught for as long as this lives and only noted, for work without
// an event loop that asks caught() wherever it may stop. A signal the caller had ignored stays
// ignored. Never at the same time as an EndingSignals.
class NotedEndingSignals {
public:
    NotedEndingSignals();
    ~NotedEndingSignals();
    NotedEndingSignals(const NotedEndingSignals&) = delete;
    NotedEndingSignals& operator=(const NotedEndingSignals&) = delete;

    // The first signal caught so far, or 0; asked on any thread.
    int caught() const;
};

// Ends this program by `signal` with its default handling, as a shell expects of a program a
// signal ended; for when the program has ended its work.
[[noreturn]] void end_by_signal(int signal);

} // namespace vrk
