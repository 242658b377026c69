#pragma once
#include <cstdint>

namespace kestrava {

// What a file-data line carries.
enum class tFileDataKind : uint8_t {
    SmallPicture = 0,  // a small picture answering NeedMiniPhoto, on its own connection
    BigPhoto = 1,      // the big photo answering NeedBigPhotoAndAbout, on its own connection
    WebPage = 2,       // a relayed web page, on its own connection
    WholeFile = 3,     // a transferred file of at most one part
    LeadingPart = 4,   // a part, other than the last, of a larger file
    LastPart = 5,      // the last part of such a file
};

inline constexpr int kFileDataKindCount = 6;

// The most one file-data line carries: 2^31 - 1 bytes. Part k of a file
// starts at k times this, counted in 64 bits.
inline constexpr int64_t kFilePartSize = 2147483647;

inline bool IsTransferKind(tFileDataKind kind)
{
    return kind >= tFileDataKind::WholeFile;
}

// The largest payload of the kinds that answer a request; a header that
// announces more is refused before a byte is read.
inline constexpr int64_t MaxRequestedPayload(tFileDataKind kind)
{
    switch (kind) {
        case tFileDataKind::SmallPicture:
            return 4 << 20;
        case tFileDataKind::BigPhoto:
            return 16 << 20;
        case tFileDataKind::WebPage:
            return 32 << 20;
        default:
            return kFilePartSize;
    }
}

}  // namespace kestrava
