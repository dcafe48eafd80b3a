/*
 * Measures how long this program's own user-interface thread takes to answer a D-Bus call.
 * connect_to_bus() gets the accessibility bus's address from the session bus, opens a named
 * connection to it and stores the service and window path that run() then calls from its own
 * thread, so it must succeed before start(). Because the answers come from this same process, the
 * thread that waits for the look-up or for stop() keeps handling events instead of simply joining.
 */
#include "accessibility_probe.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <chrono>
#include <unistd.h>

namespace vrk::bench {

namespace {

const QString root_path = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString accessible_interface = QStringLiteral("org.a11y.atspi.Accessible");

// The children of an accessible object: (bus name, object path) pairs.
struct Reference {
    QString service;
    QDBusObjectPath path;
};
QList<Reference> children_of(QDBusConnection& bus, const QString& service, const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, accessible_interface,
                                                       QStringLiteral("GetChildren"));
    // An error, a timeout after 5 s or a reply without arguments all give an empty list, the same
    // as an object with no children.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    QList<Reference> children;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return children;
    const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        Reference child;
        argument.beginStructure();
        argument >> child.service >> child.path;
        argument.endStructure();
        children.append(child);
    }
    argument.endArray();
    return children;
}

} // namespace

AccessibilityProbe::AccessibilityProbe() = default;

AccessibilityProbe::~AccessibilityProbe()
{
    stop();
    // Qt keeps a connection under its name after the local QDBusConnection objects are gone. It is
    // dropped only after stop(), when run() no longer uses it.
    QDBusConnection::disconnectFromBus(QStringLiteral("vrk-accessibility-probe"));
}

bool AccessibilityProbe::wanted()
{
    // An unset variable or one that is no number reads as 0, so the answer is false.
    return qEnvironmentVariableIntValue("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") == 1;
}

bool AccessibilityProbe::connect_to_bus()
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(ask, QDBus::Block, 5000);
    if (!address.isValid()) {
        m_problem = QStringLiteral("no accessibility bus: ") + address.error().message();
        return false;
    }
    m_address = address.value();
    QDBusConnection bus =
        QDBusConnection::connectToBus(m_address, QStringLiteral("vrk-accessibility-probe"));
    if (!bus.isConnected()) {
        m_problem = QStringLiteral("cannot connect to the accessibility bus at ") + m_address;
        return false;
    }
    // The bridge answers on this thread: the look-up runs on another while this one keeps
    // handling events.
    std::atomic<bool> done{false};
    // The thread captures locals by reference and writes m_service and m_window; the join below
    // comes before the members are read and before any return.
    std::thread finder([&] {
        // The bridge is the connection of this process that is not the probe's own.
        const QStringList names = bus.interface()->registeredServiceNames().value();
        for (const QString& name : names) {
            // Unique names start with a colon; the well-known names are skipped because they only
            // point to such connections again.
            if (!name.startsWith(u':') || name == bus.baseService())
                continue;
            if (bus.interface()->servicePid(name).value() != uint(::getpid()))
                continue;
            const QList<Reference> windows = children_of(bus, name, root_path);
            if (!windows.isEmpty()) {
                m_service = name;
                m_window = windows.constFirst().path.path();
                break;
            }
        }
        done = true;
    });
    // Joining straight away would leave GetChildren unanswered until its timeout.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    finder.join();
    if (!m_service.isEmpty())
        return true;
    m_problem = QStringLiteral("this program has no window on the accessibility bus");
    return false;
}

void AccessibilityProbe::start()
{
    // Assigning to a std::thread that is still joinable ends the program, and the old thread must
    // not write to the figures reset below.
    stop();
    m_longest_ns = 0;
    m_replies = 0;
    m_running = true;
    // Cleared before the thread exists; otherwise a quick stop() could see the old true and join
    // without handling events.
    m_finished = false;
    m_thread = std::thread([this] { run(); });
}

void AccessibilityProbe::stop()
{
    m_running = false;
    if (!m_thread.joinable())
        return;
    // Its last call may still wait for an answer, which this thread gives.
    while (!m_finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    m_thread.join();
}

double AccessibilityProbe::longest_reply_ms() const
{
    return double(m_longest_ns.load()) / 1e6;
}

void AccessibilityProbe::run()
{
    // Picks up by name the connection that connect_to_bus() opened.
    QDBusConnection bus(QStringLiteral("vrk-accessibility-probe"));
    QDBusMessage ask = QDBusMessage::createMethodCall(
        m_service, m_window, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    ask << accessible_interface << QStringLiteral("Name");
    while (m_running) {
        QElapsedTimer clock;
        clock.start();
        // The long timeout lets a stall of many seconds be measured in full. A failed call still
        // counts towards the longest wait, but not as a reply.
        const QDBusMessage reply = bus.call(ask, QDBus::Block, 60000);
        const long long waited = clock.nsecsElapsed();
        if (reply.type() == QDBusMessage::ReplyMessage)
            ++m_replies;
        // A separate compare and store is enough, since no other thread writes this while run() is
        // going.
        if (waited > m_longest_ns)
            m_longest_ns = waited;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_finished = true;
}

} // namespace vrk::bench
