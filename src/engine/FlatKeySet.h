#pragma once

// A set of fixed-size hash keys in one flat table: 16 or 32 bytes per key instead of the 40 to
// 60 of a node-based set, for the per-file sets of a job with a million files.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace tessavo {

/// A set of keys made of `Words` 64-bit hash words. Open addressing with linear probing in a
/// table of a power-of-two size, at most half full; a key's first slot comes from its first word
/// mixed by a multiplication, so that keys whose first words are close together (small numbers,
/// a weak hash) spread over the table instead of piling up in one run. The all-zero key stands
/// for an empty slot: a key that is all zero is stored as if its last word were 1 (hash keys, so
/// the two are as good as never both met).
template <std::size_t Words>
class FlatKeySet {
public:
    using Key = std::array<std::uint64_t, Words>;

    /// Adds `key`; true when it was not in the set.
    bool Insert(Key key) {
        Normalize(key);
        if ((m_size + 1) * 2 > m_slots.size()) {
            Grow();
        }
        Key& slot = Find(key);
        if (slot == key) {
            return false;
        }
        slot = key;
        ++m_size;
        return true;
    }

    bool Contains(Key key) const {
        Normalize(key);
        return !m_slots.empty() && const_cast<FlatKeySet*>(this)->Find(key) == key;
    }

    std::size_t Size() const { return m_size; }

private:
    static void Normalize(Key& key) {
        if (key == Key{}) {
            key.back() = 1;
        }
    }

    /// The slot that holds `key`, or the empty slot where it would go.
    Key& Find(const Key& key) {
        const std::size_t mask = m_slots.size() - 1;
        // The top bits of the product depend on every bit of the word (Fibonacci hashing).
        const std::size_t first =
            static_cast<std::size_t>((key.front() * 0x9E3779B97F4A7C15ull) >> m_shift);
        for (std::size_t i = first;; i = (i + 1) & mask) {
            if (m_slots[i] == key || m_slots[i] == Key{}) {
                return m_slots[i];
            }
        }
    }

    void Grow() {
        std::vector<Key> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 16 : old.size() * 2, Key{});
        m_shift = 64 - static_cast<unsigned>(std::countr_zero(m_slots.size()));
        for (const Key& key : old) {
            if (key != Key{}) {
                Find(key) = key;
            }
        }
    }

    std::vector<Key> m_slots;
    std::size_t m_size = 0;
    /// 64 less the number of bits of a slot's index.
    unsigned m_shift = 64;
};

/// A text by the standard 64-bit hash of its bytes: the key of a FlatKeySet<1>, where two texts
/// that share one are taken for one.
inline std::uint64_t TextHash(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

/// A text by two independent 64-bit hashes of its bytes, the standard one and FNV-1a: two
/// different texts that agree on both (about one chance in 2^128) are all that could be taken for
/// one.
inline FlatKeySet<2>::Key TextKey(std::string_view text) {
    std::uint64_t fnv = 14695981039346656037ull;
    for (const char c : text) {
        fnv = (fnv ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return {TextHash(text), fnv};
}

}  // namespace tessavo
