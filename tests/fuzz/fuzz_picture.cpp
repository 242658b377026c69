// A received picture's structure walk: whatever the bytes, it ends, reads
// nothing outside them, and names a format only for content that starts as
// that format does.
#include "profiles/PictureStructure.h"

#include <cstdint>
#include <cstdlib>

using namespace kestrava;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray format = WholePictureFormat(bytes);
    const struct {
        const char* format;
        QByteArray magic;
    } kinds[] = {{"png", QByteArray("\x89PNG\r\n\x1a\n")}, {"jpeg", "\xff\xd8"}, {"gif", "GIF8"}, {"bmp", "BM"}};
    if (format.isEmpty()) return 0;
    for (const auto& kind : kinds)
        if (format == kind.format) {
            if (!bytes.startsWith(kind.magic)) std::abort();
            return 0;
        }
    std::abort();
}
