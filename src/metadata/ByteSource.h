#pragma once

// A file's bytes as the metadata readers see them: the head the engine has already read, and a
// small budget of further reads for what lies beyond it. Every offset and count a reader takes
// from a file is untrusted; ByteSource refuses whatever lies past the end of the data, asks for
// more than one block, or would spend more reads than the budget allows, so that a damaged or
// hostile file costs a bounded number of small reads and never a read of image or media data.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessavo::metadata {

/// Reads up to `count` bytes at `offset` into `buffer`. Returns the number of bytes read (fewer
/// than `count` only at the end of the data), or -1 on a read error.
using ReadAtFunction =
    std::function<std::int64_t(void* buffer, std::size_t count, std::uint64_t offset)>;

/// The largest span one Bytes call gives: a whole JPEG segment (65535 bytes) fits.
inline constexpr std::size_t MaxSpan = 65536 + 64;
/// Further reads a photo's metadata may cost beyond its head.
inline constexpr int PhotoExtraReads = 2;
/// Further reads a video's header may cost: its boxes or chunks are spread over the file.
inline constexpr int VideoExtraReads = 8;
/// The least a read beyond the head takes for a photo: the segments and chunks that follow the
/// one asked for come with it.
inline constexpr std::size_t PhotoBlockSize = 64 * 1024;
/// The least a read beyond the head takes for a video: a box header lies in front of media
/// data, so a read brings little more than the header it is for.
inline constexpr std::size_t VideoBlockSize = 4 * 1024;

class ByteSource {
public:
    /// `head` holds the first head.size() bytes of data `size` bytes long; `readAt` (may be
    /// empty) reaches the rest, at most `maxReads` times, each read taking at least `blockSize`
    /// bytes (fewer at the end). The head must outlive the source.
    ByteSource(std::string_view head, std::uint64_t size, ReadAtFunction readAt, int maxReads,
               std::size_t blockSize = PhotoBlockSize);
    /// All of the data is in memory (an embedded block, a test's bytes): no reads at all.
    explicit ByteSource(std::string_view whole);

    std::uint64_t Size() const { return m_size; }
    std::string_view Head() const { return m_head; }

    /// The `count` bytes at `offset`. They come from the head or from the last block read when
    /// they lie there, else from one new read of at least `count` bytes (a whole block, so that
    /// neighbouring structures cost nothing more). Nothing when they lie past the end of the
    /// data, `count` exceeds MaxSpan, the read fails or the read budget is spent. The view lives
    /// until the next call.
    std::optional<std::string_view> Bytes(std::uint64_t offset, std::size_t count);

    /// Up to `count` bytes at `offset`, fewer at the end of the data: the same rules as Bytes.
    std::optional<std::string_view> BytesUpTo(std::uint64_t offset, std::size_t count);

    /// Reads made beyond the head so far.
    int ReadsMade() const { return m_readsMade; }

private:
    std::string_view m_head;
    std::uint64_t m_size = 0;
    ReadAtFunction m_readAt;
    int m_maxReads = 0;
    int m_readsMade = 0;
    std::size_t m_blockSize = PhotoBlockSize;
    std::string m_block;
    std::uint64_t m_blockOffset = 0;
};

}  // namespace tessavo::metadata
