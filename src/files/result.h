#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace vrk {

// Outcome of an operation that can fail with a message meant for the user.
// Errors travel as values; only windows turn them into message boxes.
class [[nodiscard]] Status {
public:
    static Status success() { return Status(); }
    static Status failure(QString message) { return Status(std::move(message)); }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return *m_error; }

private:
    Status() = default;
    explicit Status(QString message) : m_error(std::move(message)) {}
    std::optional<QString> m_error;
};

template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    // Only a failure makes a Result without a value.
    Result(const Status& failure) : m_error(failure.ok() ? QString() : failure.error())
    {
        Q_ASSERT(!failure.ok());
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const QString& error() const { return m_error; }
    Status status() const { return ok() ? Status::success() : Status::failure(m_error); }

private:
    std::optional<T> m_value;
    QString m_error;
};

} // namespace vrk
