#include "profiles/PictureStructure.h"

#include "base/Crc32.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kestrava {

namespace {

// A cursor over the file's bytes that never reads past the end.
class tBytes {
public:
    explicit tBytes(const QByteArray& bytes)
        : data_(reinterpret_cast<const uint8_t*>(bytes.constData())), size_(bytes.size())
    {
    }
    qsizetype Size() const { return size_; }
    const uint8_t* Data() const { return data_; }
    bool Has(qsizetype at, qsizetype count) const
    {
        return at >= 0 && count >= 0 && at <= size_ && count <= size_ - at;
    }
    uint8_t U8(qsizetype at) const { return data_[at]; }
    uint32_t Be16(qsizetype at) const { return uint32_t(data_[at]) << 8 | data_[at + 1]; }
    uint32_t Be32(qsizetype at) const { return Be16(at) << 16 | Be16(at + 2); }
    uint32_t Le16(qsizetype at) const { return uint32_t(data_[at + 1]) << 8 | data_[at]; }
    uint32_t Le32(qsizetype at) const { return Le16(at + 2) << 16 | Le16(at); }
    bool Starts(const char* text, qsizetype at = 0) const
    {
        const qsizetype n = qsizetype(std::strlen(text));
        return Has(at, n) && std::memcmp(data_ + at, text, size_t(n)) == 0;
    }

private:
    const uint8_t* data_;
    qsizetype size_;
};

// Every chunk whole and its CRC-32 right, IHDR first, some IDAT, then IEND.
bool WholePng(const tBytes& b)
{
    qsizetype at = 8;
    bool first = true, data = false;
    for (;;) {
        if (!b.Has(at, 12)) return false;
        const uint32_t length = b.Be32(at);
        if (length > 0x7FFFFFFFu || !b.Has(at + 8, qsizetype(length) + 4)) return false;
        const uint32_t crc = UpdateCrc32(0, reinterpret_cast<const char*>(b.Data() + at + 4), size_t(length) + 4);
        if (crc != b.Be32(at + 8 + qsizetype(length))) return false;
        if (first != b.Starts("IHDR", at + 4)) return false;
        first = false;
        if (b.Starts("IDAT", at + 4)) data = true;
        if (b.Starts("IEND", at + 4)) return data;
        at += 12 + qsizetype(length);
    }
}

// Where the entropy-coded data of a scan that starts at `at` ends: the next
// marker that is neither a stuffed byte nor a restart; -1 when the file ends
// first.
qsizetype ScanEnd(const tBytes& b, qsizetype at)
{
    for (;;) {
        if (at >= b.Size()) return -1;
        const void* found = std::memchr(b.Data() + at, 0xFF, size_t(b.Size() - at));
        if (!found) return -1;
        const qsizetype ff = static_cast<const uint8_t*>(found) - b.Data();
        if (ff + 1 >= b.Size()) return -1;
        const uint8_t next = b.U8(ff + 1);
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
            at = ff + 2;
        else if (next == 0xFF)
            at = ff + 1;  // a fill byte before the marker
        else
            return ff;
    }
}

// Segments whole, a frame, at least one scan whose data ends in a marker,
// and the end-of-image marker.
bool WholeJpeg(const tBytes& b)
{
    qsizetype at = 2;
    bool frame = false, scan = false;
    for (;;) {
        if (!b.Has(at, 1) || b.U8(at) != 0xFF) return false;
        while (b.Has(at, 1) && b.U8(at) == 0xFF) ++at;
        if (!b.Has(at, 1)) return false;
        const uint8_t marker = b.U8(at++);
        if (marker == 0xD9) return frame && scan;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0x00 || marker == 0xD8) return false;
        if (!b.Has(at, 2)) return false;
        const qsizetype length = qsizetype(b.Be16(at));
        if (length < 2 || !b.Has(at, length)) return false;
        // Start of frame: C0..CF but for the tables C4, C8 (reserved) and CC.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) frame = true;
        at += length;
        if (marker == 0xDA) {
            if (!frame) return false;
            scan = true;
            at = ScanEnd(b, at);
            if (at < 0) return false;
        }
    }
}

// Data sub-blocks up to their terminator; false when the file ends first.
bool SkipSubBlocks(const tBytes& b, qsizetype& at)
{
    for (;;) {
        if (!b.Has(at, 1)) return false;
        const qsizetype count = b.U8(at++);
        if (count == 0) return true;
        if (!b.Has(at, count)) return false;
        at += count;
    }
}

qsizetype ColourTableBytes(uint8_t flags)
{
    return (flags & 0x80) ? qsizetype(3) << ((flags & 7) + 1) : 0;
}

// Blocks whole, at least one image, and the trailer.
bool WholeGif(const tBytes& b)
{
    if (!b.Has(0, 13)) return false;
    qsizetype at = 13 + ColourTableBytes(b.U8(10));
    int images = 0;
    for (;;) {
        if (!b.Has(at, 1)) return false;
        const uint8_t block = b.U8(at++);
        if (block == 0x3B) return images > 0;
        if (block == 0x21) {  // extension: a label, then sub-blocks
            if (!b.Has(at, 1)) return false;
            ++at;
        } else if (block == 0x2C) {  // image: descriptor, colours, code size, data
            if (!b.Has(at, 9)) return false;
            at += 9 + ColourTableBytes(b.U8(at + 8));
            if (!b.Has(at, 1)) return false;
            ++at;
            ++images;
        } else {
            return false;
        }
        if (!SkipSubBlocks(b, at)) return false;
    }
}

// The pixel rows the headers announce lie within the file.
bool WholeBmp(const tBytes& b)
{
    if (!b.Has(0, 26)) return false;
    const qsizetype offset = qsizetype(b.Le32(10));
    const uint32_t header = b.Le32(14);
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = 0, imageSize = 0;
    if (header == 12) {
        width = b.Le16(18);
        height = b.Le16(20);
        bits = b.Le16(24);
    } else if (header >= 40 && b.Has(0, 14 + 40)) {
        width = int32_t(b.Le32(18));
        height = int32_t(b.Le32(22));
        bits = b.Le16(28);
        compression = b.Le32(30);
        imageSize = b.Le32(34);
    } else {
        return false;
    }
    // Far beyond any picture taken, and the row arithmetic stays small.
    if (width <= 0 || width > 65535 || height == 0 || std::llabs(height) > 65535) return false;
    if (offset < 14 + qsizetype(header) || offset > b.Size()) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    int64_t pixels = 0;
    switch (compression) {
        case 0:  // rows of pixels
        case 3:  // the same with colour masks
            pixels = (int64_t(bits) * width + 31) / 32 * 4 * std::llabs(height);
            break;
        case 1:  // run lengths: only the stated size can be checked
        case 2:
            if (imageSize == 0) return false;
            pixels = imageSize;
            break;
        default:
            return false;
    }
    return pixels <= int64_t(b.Size() - offset);
}

}  // namespace

QByteArray WholePictureFormat(const QByteArray& bytes)
{
    const tBytes b(bytes);
    if (b.Starts("\x89PNG\r\n\x1A\n")) return WholePng(b) ? QByteArrayLiteral("png") : QByteArray();
    if (b.Starts("\xFF\xD8")) return WholeJpeg(b) ? QByteArrayLiteral("jpeg") : QByteArray();
    if (b.Starts("GIF87a") || b.Starts("GIF89a")) return WholeGif(b) ? QByteArrayLiteral("gif") : QByteArray();
    if (b.Starts("BM")) return WholeBmp(b) ? QByteArrayLiteral("bmp") : QByteArray();
    return {};
}

}  // namespace kestrava
