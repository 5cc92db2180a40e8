/*
 * Reads box headers, searches for a box type, finds where the children of a meta box begin and
 * tests a file head for the box layout. ReadBox gives the content start and end of the box at an
 * offset. FindBox and the header's ForEachBox walk on from box to box by that end. MetaChildren
 * peeks for 'hdlr' to tell the two meta layouts apart.
 */
#include "metadata/IsoBoxes.h"

#include <algorithm>

#include "metadata/Bytes.h"

namespace tessavo::metadata {

std::optional<IsoBox> IsoBoxWalker::ReadBox(std::uint64_t offset, std::uint64_t end) {
    // At least 8 bytes are needed for the size and type.
    if (offset > end || end - offset < 8) {
        return std::nullopt;
    }
    const std::optional<std::string_view> header = m_source.Bytes(offset, 8);
    if (!header) {
        return std::nullopt;
    }
    std::uint64_t size = BigEndian32(*header);
    const std::uint32_t type = BigEndian32(*header, 4);
    std::uint64_t headerSize = 8;
    // A 64-bit size needs 16 bytes of room, and the content then starts 16 bytes in.
    if (size == 1) {
        const std::optional<std::string_view> large =
            end - offset < 16 ? std::nullopt : m_source.Bytes(offset + 8, 8);
        if (!large) {
            return std::nullopt;
        }
        size = BigEndian64(*large);
        headerSize = 16;
    } else if (size == 0) {
        size = end - offset;
    }
    // Refusing a size below the header size keeps End at least 8 past `offset`.
    if (size < headerSize || size > end - offset) {
        return std::nullopt;
    }
    return IsoBox{type, offset + headerSize, offset + size};
}

std::optional<IsoBox> IsoBoxWalker::FindBox(std::uint64_t begin, std::uint64_t end,
                                            std::uint32_t type) {
    std::optional<IsoBox> found;
    ForEachBox(begin, end, [&](const IsoBox& box) {
        if (box.Type == type) {
            found = box;
        }
        // Returning false ends the walk at the first match; every box looked at before it still
        // counts toward MaxIsoBoxVisits.
        return !found;
    });
    return found;
}

std::uint64_t IsoBoxWalker::MetaChildren(const IsoBox& meta) {
    // The first child is the handler box: its type sits 4 bytes in without version and flags.
    const std::optional<std::string_view> start =
        meta.End - meta.Content < 8 ? std::nullopt : m_source.Bytes(meta.Content, 8);
    // Without version and flags, bytes 4 to 7 are the first child's type. With them, those bytes
    // are the child's size, so they will not read "hdlr".
    if (start && start->substr(4, 4) == "hdlr") {
        return meta.Content;
    }
    // std::min keeps the start inside a meta box shorter than 4 bytes.
    return std::min(meta.Content + 4, meta.End);
}

bool LooksLikeIsoMedia(std::string_view head) {
    // A RIFF file's bytes 4 to 7 are a size that may happen to be printable, so RIFF is excluded
    // by name.
    return head.size() >= 8 && head.substr(0, 4) != "RIFF" &&
           std::all_of(head.begin() + 4, head.begin() + 8, [](char c) {
               return static_cast<unsigned char>(c) >= 0x20 &&
                      static_cast<unsigned char>(c) <= 0x7e;
           });
}

}  // namespace tessavo::metadata
