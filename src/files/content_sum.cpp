/*
 * Keeps a running xxHash state; reading the sum leaves it unchanged, so more bytes may follow.
 */
#include "content_sum.h"

#include <xxhash.h>

#include <new>

namespace vrk {

void ContentSum::Free::operator()(XXH64_state_s* state) const
{
    XXH64_freeState(state);
}

ContentSum::ContentSum() : m_state(XXH64_createState())
{
    // A newly created state is unusable until reset.
    if (!m_state || XXH64_reset(m_state.get(), 0) != XXH_OK)
        throw std::bad_alloc();
}

ContentSum::~ContentSum() = default;

void ContentSum::add(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        XXH64_update(m_state.get(), bytes.data(), size_t(bytes.size()));
}

quint64 ContentSum::value() const
{
    return XXH64_digest(m_state.get());
}

QByteArray ContentSum::hex() const
{
    // number() drops leading zeros, but parsed_note() refuses shorter sums: 0xab becomes fourteen
    // zeros, then "ab".
    return QByteArray::number(value(), 16).rightJustified(hex_digits, '0');
}

} // namespace vrk
