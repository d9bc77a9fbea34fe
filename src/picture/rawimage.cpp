#include "rawimage.h"

#include <cstdint>
#include <cstring>

#include <QResource>

namespace {

constexpr qsizetype kHeader = 2 * sizeof(std::uint32_t);

} // namespace

QImage LoadRawImage(const QString& path)
{
    const QByteArray bytes = QResource(path).uncompressedData();
    if (bytes.size() < kHeader)
        return {};
    std::uint32_t size[2];
    std::memcpy(size, bytes.constData(), sizeof size);
    const qsizetype width = size[0], height = size[1];
    if (width == 0 || height == 0 || width > 4096 || height > 4096 || bytes.size() != kHeader + width * height * 4)
        return {};
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), bytes.constData() + kHeader + y * width * 4, static_cast<std::size_t>(width * 4));
    return image;
}

QByteArray RawImageBytes(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const std::uint32_t size[2] = {static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height())};
    QByteArray bytes(reinterpret_cast<const char*>(size), sizeof size);
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    return bytes;
}
