/*
 * Serves bounded byte ranges of a file to the metadata readers, first from the head already in
 * memory, then from the one block last read. Only when neither holds the range does it spend a
 * read from the budget, and each read takes at least a whole block. Bytes is BytesUpTo plus a
 * demand for the full count.
 */
#include "metadata/ByteSource.h"

#include <algorithm>
#include <utility>

namespace tessavo::metadata {
ByteSource::ByteSource(std::string_view head, std::uint64_t size, ReadAtFunction readAt,
                       int maxReads, std::size_t blockSize)
    : m_head(head.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), size)))),
      m_size(size),
      m_readAt(std::move(readAt)),
      m_maxReads(maxReads),
      m_blockSize(blockSize) {}

ByteSource::ByteSource(std::string_view whole) : m_head(whole), m_size(whole.size()) {}

std::optional<std::string_view> ByteSource::Bytes(std::uint64_t offset, std::size_t count) {
    // count is compared with m_size - offset only after offset <= m_size is known, so the
    // subtraction cannot wrap and the sum offset + count is never formed.
    if (count > MaxSpan || offset > m_size || count > m_size - offset) {
        return std::nullopt;
    }
    std::optional<std::string_view> bytes = BytesUpTo(offset, count);
    if (bytes && bytes->size() != count) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string_view> ByteSource::BytesUpTo(std::uint64_t offset, std::size_t count) {
    if (count > MaxSpan || offset > m_size) {
        return std::nullopt;
    }
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - offset));
    if (count == 0) {
        return std::string_view();
    }
    if (offset + count <= m_head.size()) {
        return m_head.substr(static_cast<std::size_t>(offset), count);
    }
    // Subtracting before comparing avoids the overflow that offset + count could cause against the
    // block's end.
    if (offset >= m_blockOffset && offset - m_blockOffset <= m_block.size() &&
        count <= m_block.size() - (offset - m_blockOffset)) {
        return std::string_view(m_block).substr(static_cast<std::size_t>(offset - m_blockOffset),
                                                count);
    }
    if (!m_readAt || m_readsMade >= m_maxReads) {
        return std::nullopt;
    }
    ++m_readsMade;
    // Example: offset 100000, count 10, size 200000 and a 65536-byte block give wanted =
    // min(max(10, 65536), 100000) = 65536.
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max(count, m_blockSize), m_size - offset));
    m_block.resize(wanted);
    const std::int64_t got = m_readAt(m_block.data(), wanted, offset);
    if (got < 0) {
        m_block.clear();
        return std::nullopt;
    }
    // A short read shrinks the block, and the count below is trimmed to it; Bytes then refuses a
    // result shorter than asked.
    m_block.resize(static_cast<std::size_t>(got));
    m_blockOffset = offset;
    if (m_block.size() < count) {
        count = m_block.size();
    }
    return std::string_view(m_block).substr(0, count);
}

}  // namespace tessavo::metadata
