#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>

namespace vrk {

// A 64-bit check sum of a stream of bytes, added in pieces of any size: XXH64 with seed 0, as
// `xxhsum -H1` gives it. It tells a file that was cut short or changed by accident from the one
// that was written, at a small part of the cost of a cryptographic hash (it is no defence
// against a file made to match on purpose). The same bytes give the same sum however they are
// split.
class ContentSum {
public:
    void add(QByteArrayView bytes);
    quint64 value() const;
    // 16 lowercase hexadecimal digits.
    QByteArray hex() const;

    static constexpr qsizetype hex_digits = 16;

private:
    static constexpr qsizetype stripe = 32;
    void add_stripes(const char* bytes, qsizetype count);

    std::array<quint64, 4> m_lanes{};
    bool m_started = false;
    quint64 m_total = 0;
    std::array<char, stripe> m_pending{}; // the bytes of a stripe not yet whole
    qsizetype m_pending_size = 0;
};

} // namespace vrk
