#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

struct XXH64_state_s;

namespace vrk {

// A 64-bit check sum of a stream of bytes, added in pieces of any size: XXH64 with seed 0 (the
// xxHash library's), as `xxhsum -H1` gives it. It tells a file that was cut short or changed by
// accident from the one that was written, at a small part of the cost of a cryptographic hash
// (it is no defence against a file made to match on purpose). The same bytes give the same sum
// however they are split.
class ContentSum {
public:
    ContentSum();
    ~ContentSum();
    ContentSum(const ContentSum&) = delete;
    ContentSum& operator=(const ContentSum&) = delete;

    void add(QByteArrayView bytes);
    quint64 value() const;
    // 16 lowercase hexadecimal digits.
    QByteArray hex() const;

    static constexpr qsizetype hex_digits = 16;

private:
    struct Free {
        void operator()(XXH64_state_s* state) const;
    };
    std::unique_ptr<XXH64_state_s, Free> m_state;
};

} // namespace vrk
