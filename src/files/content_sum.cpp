#include "content_sum.h"

#include <QtEndian>

#include <bit>
#include <cstring>

namespace vrk {
namespace {

constexpr quint64 prime_1 = 0x9E3779B185EBCA87ULL;
constexpr quint64 prime_2 = 0xC2B2AE3D27D4EB4FULL;
constexpr quint64 prime_3 = 0x165667B19E3779F9ULL;
constexpr quint64 prime_4 = 0x85EBCA77C2B2AE63ULL;
constexpr quint64 prime_5 = 0x27D4EB2F165667C5ULL;

// The sum reads its bytes as little-endian words on any machine.
quint64 word_64(const char* bytes)
{
    return qFromLittleEndian<quint64>(bytes);
}

quint64 mixed(quint64 lane, quint64 word)
{
    return std::rotl(lane + word * prime_2, 31) * prime_1;
}

quint64 merged(quint64 sum, quint64 lane)
{
    return (sum ^ mixed(0, lane)) * prime_1 + prime_4;
}

} // namespace

void ContentSum::add_stripes(const char* bytes, qsizetype count)
{
    if (count == 0)
        return;
    if (!m_started) {
        m_lanes = {prime_1 + prime_2, prime_2, 0, 0 - prime_1};
        m_started = true;
    }
    // Four lanes side by side: the processor works on them at once.
    quint64 a = m_lanes[0], b = m_lanes[1], c = m_lanes[2], d = m_lanes[3];
    for (const char* const end = bytes + count * stripe; bytes < end; bytes += stripe) {
        a = mixed(a, word_64(bytes));
        b = mixed(b, word_64(bytes + 8));
        c = mixed(c, word_64(bytes + 16));
        d = mixed(d, word_64(bytes + 24));
    }
    m_lanes = {a, b, c, d};
}

void ContentSum::add(QByteArrayView bytes)
{
    const char* data = bytes.data();
    qsizetype size = bytes.size();
    m_total += quint64(size);
    if (m_pending_size > 0) {
        const qsizetype taken = std::min(size, stripe - m_pending_size);
        std::memcpy(m_pending.data() + m_pending_size, data, size_t(taken));
        m_pending_size += taken;
        data += taken;
        size -= taken;
        if (m_pending_size < stripe)
            return;
        add_stripes(m_pending.data(), 1);
        m_pending_size = 0;
    }
    add_stripes(data, size / stripe);
    const qsizetype rest = size % stripe;
    std::memcpy(m_pending.data(), data + size - rest, size_t(rest));
    m_pending_size = rest;
}

quint64 ContentSum::value() const
{
    quint64 sum = prime_5;
    if (m_started) {
        sum = std::rotl(m_lanes[0], 1) + std::rotl(m_lanes[1], 7) + std::rotl(m_lanes[2], 12) +
              std::rotl(m_lanes[3], 18);
        for (quint64 lane : m_lanes)
            sum = merged(sum, lane);
    }
    sum += m_total;
    const char* at = m_pending.data();
    const char* const end = at + m_pending_size;
    for (; at + 8 <= end; at += 8)
        sum = std::rotl(sum ^ mixed(0, word_64(at)), 27) * prime_1 + prime_4;
    if (at + 4 <= end) {
        sum = std::rotl(sum ^ (quint64(qFromLittleEndian<quint32>(at)) * prime_1), 23) * prime_2 +
              prime_3;
        at += 4;
    }
    for (; at < end; ++at)
        sum = std::rotl(sum ^ (static_cast<unsigned char>(*at) * prime_5), 11) * prime_1;
    sum ^= sum >> 33;
    sum *= prime_2;
    sum ^= sum >> 29;
    sum *= prime_3;
    sum ^= sum >> 32;
    return sum;
}

QByteArray ContentSum::hex() const
{
    return QByteArray::number(value(), 16).rightJustified(hex_digits, '0');
}

} // namespace vrk
