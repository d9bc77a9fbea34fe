// raw-image IN.png OUT: the picture's pixels as LoadRawImage reads them.
#include <cstdio>

#include <QFile>
#include <QImage>

#include "rawimage.h"

// Exits with 2 for a wrong argument count and 1 when reading or writing fails.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.png OUT\n", argv[0]);
        return 2;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    const QByteArray bytes = rawImageBytes(image);
    // QFile buffers, so a full count from write() does not prove the data left the program;
    // flush() brings a late error to light.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
