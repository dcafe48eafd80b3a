/*
 * Catches the ending signals in one of two ways and puts the former handling back afterwards.
 * EndingSignals sends the signal number as a byte through a pipe, whose notifier reads it in the
 * event loop; NotedEndingSignals stores the first number in an atomic that its user polls. Both
 * share the saved handling.
 */
#include "ending_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace vrk {
namespace {

constexpr int caught_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler writes into the pipe and the event loop reads it: the only way out of a signal
// handler that is safe.
int s_pipe[2] = {-1, -1};
// A second catch_signals() before restore_signals() would record our own handler here as the
// former one, and the real one would be lost.
struct sigaction s_before[std::size(caught_signals)] = {};
// The first signal that NotedEndingSignals caught.
std::atomic<int> s_noted{0};
static_assert(std::atomic<int>::is_always_lock_free, "set in a signal handler");

void catch_signals(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(caught_signals); ++i) {
        sigaction(caught_signals[i], nullptr, &s_before[i]);
        if (s_before[i].sa_handler != SIG_IGN)
            sigaction(caught_signals[i], &action, nullptr);
    }
}

void restore_signals()
{
    for (std::size_t i = 0; i < std::size(caught_signals); ++i)
        sigaction(caught_signals[i], &s_before[i], nullptr);
}

void note_first(int signal)
{
    // The exchange succeeds while 0 is still stored, so later signals leave the first in place.
    int none = 0;
    s_noted.compare_exchange_strong(none, signal);
}

} // namespace

EndingSignals::EndingSignals(QObject* parent) : QObject(parent)
{
    if (s_pipe[0] >= 0 || ::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        if (m_first == 0 && take() != 0)
            Q_EMIT caught(m_first);
    });
    catch_signals(&EndingSignals::note);
}

EndingSignals::~EndingSignals()
{
    if (!m_notifier)
        return;
    // The handlers go first, so that none writes to a pipe already closed.
    restore_signals();
    m_notifier.reset();
    for (int& end : s_pipe) {
        ::close(end);
        end = -1;
    }
}

int EndingSignals::take()
{
    unsigned char signal = 0;
    // Empties the pipe, so the notifier falls silent, and keeps the first byte read.
    while (m_notifier && ::read(s_pipe[0], &signal, 1) == 1) {
        if (m_first == 0)
            m_first = signal;
    }
    return m_first;
}

void end_by_signal(int signal)
{
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    // A signal whose default is not to end the program.
    std::_Exit(128 + signal);
}

void EndingSignals::note(int signal)
{
    const int saved_errno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // The pipe does not block: if it is full, the byte is dropped and the handler still returns.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = saved_errno;
}

NotedEndingSignals::NotedEndingSignals()
{
    s_noted = 0;
    catch_signals(&note_first);
}

NotedEndingSignals::~NotedEndingSignals()
{
    restore_signals();
}

int NotedEndingSignals::caught() const
{
    return s_noted.load();
}

} // namespace vrk
