/*
 * Stores a picture as a fixed header followed by its rows of 32-bit pixels, and rebuilds it from a
 * Qt resource by copying those rows back, accepting just the two pixel formats that the writing
 * side produces.
 */
#include "rawimage.h"

#include <cstdint>
#include <cstring>

#include <QResource>

namespace {

constexpr qsizetype kHeader = 3 * sizeof(std::uint32_t);

} // namespace

QImage loadRawImage(const QString& path)
{
    const QByteArray bytes = QResource(path).uncompressedData();
    if (bytes.size() < kHeader)
        return {};
    std::uint32_t header[3];
    std::memcpy(header, bytes.constData(), sizeof header);
    const qsizetype width = header[0], height = header[1];
    const auto format = static_cast<QImage::Format>(header[2]);
    // The 4096 limits keep the product in the size check small, at most 4096 * 4096 * 4 =
    // 67108864. A 2 x 3 picture must be exactly 12 + 24 = 36 bytes, which keeps the row copies
    // below inside the buffer.
    if (width == 0 || height == 0 || width > 4096 || height > 4096 ||
        (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32) ||
        bytes.size() != kHeader + width * height * 4)
        return {};
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), bytes.constData() + kHeader + y * width * 4,
                    static_cast<std::size_t>(width * 4));
    return image;
}

QByteArray rawImageBytes(const QImage& picture)
{
    const QImage image =
        picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const std::uint32_t header[3] = {static_cast<std::uint32_t>(image.width()),
                                     static_cast<std::uint32_t>(image.height()),
                                     static_cast<std::uint32_t>(image.format())};
    QByteArray bytes(reinterpret_cast<const char*>(header), sizeof header);
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    return bytes;
}
