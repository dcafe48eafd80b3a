#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace vrk::bench {

// Asks the accessibility bus for the name of this program's first window every 5 ms, from a
// thread and a bus connection of its own, as a screen reader does, and keeps the longest wait
// for an answer. The user-interface thread answers each call, so a stall there shows here
// exactly as a screen reader's user would feel it.
//
// Needs the accessibility bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1) and a session bus with
// at-spi2-core's accessibility bus (bench/support/with_accessibility_bus.sh provides both).
class AccessibilityProbe {
public:
    AccessibilityProbe();
    ~AccessibilityProbe();
    AccessibilityProbe(const AccessibilityProbe&) = delete;
    AccessibilityProbe& operator=(const AccessibilityProbe&) = delete;

    // Whether this run has the bridge and the bus; otherwise why not.
    static bool wanted();
    // Finds this program on the bus; false, with the reason, when it cannot.
    bool connect_to_bus();
    const QString& problem() const { return m_problem; }

    void start();
    void stop();
    // The longest wait for one answer since start(), in milliseconds.
    double longest_reply_ms() const;
    int replies() const { return m_replies.load(); }

private:
    void run();

    QString m_address;
    QString m_service;
    QString m_window;
    QString m_problem;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_finished{true};
    std::atomic<long long> m_longest_ns{0};
    std::atomic<int> m_replies{0};
};

} // namespace vrk::bench
