// make-icons ASSETS_DIR          redraws banner.png and icons/ under ASSETS_DIR
//                                (icons/web/: the web app's maskable icons)
// make-icons --preview OUT.png   a contact sheet of every image, small sizes
//                                blown up pixel for pixel, for looking at them
#include "artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

bool save(const QImage& img, const QString& path)
{
    // QImage::save does not create folders. A failure here is not checked, but shows up when the
    // save below fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "make-icons: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Used for both the preview and the installed icons; preview() makes its sheet exactly eight cells
// wide to match.
const int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The web app's maskable icon: the program's icon inside the safe zone (the
// middle 80 %) of a full-bleed tile in the icon's own dark blue, so that a
// phone may cut any shape out of it.
QImage maskableIcon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0x1c, 0x3c, 0x70));
    QPainter p(&img);
    const int inner = size * 7 / 10;
    p.drawImage((size - inner) / 2, (size - inner) / 2, artwork::programIcon(inner));
    return img;
}

QImage preview()
{
    // The largest icon, 256, plus 4 pixels on either side.
    const int cell = 264;
    QImage sheet(cell * 8, cell * 2 + 48 * 2 + 30, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0xc0, 0xc0, 0xc0));
    QPainter p(&sheet);
    int x = 0;
    for (int size : sizes) {
        // Whole factors only, so 22 is shown 11 times larger at 242 pixels, not at 256.
        const int scale = std::max(1, 256 / size);
        // scaled() defaults to fast transformation, which repeats pixels without smoothing them.
        auto blowUp = [&](const QImage& img) { return img.scaled(size * scale, size * scale); };
        p.drawImage(x + 4, 4, blowUp(artwork::programIcon(size)));
        p.drawImage(x + 4, cell + 4, blowUp(artwork::settingsFileIcon(size)));
        x += cell;
    }
    const QImage b = artwork::banner();
    p.drawImage(4, 2 * cell + 10, b.scaled(b.width() * 2, b.height() * 2));
    // The doubled banner ends at 4 + 996 = 1000, so the plain one fits to its right.
    p.drawImage(1040, 2 * cell + 10, b);
    return sheet;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make-icons ASSETS_DIR | make-icons --preview OUT.png\n");
        return 1;
    }
    if (argc == 3 && qstrcmp(argv[1], "--preview") == 0)
        return save(preview(), QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    const QDir assets(QString::fromLocal8Bit(argv[1]));

    bool ok = save(artwork::banner(), assets.filePath(QStringLiteral("banner.png")));
    ok = save(artwork::programIcon(32), assets.filePath(QStringLiteral("icons/xrom7k-32.png"))) && ok;
    for (int size : sizes) {
        const QString dir = QStringLiteral("icons/hicolor/%1x%1/").arg(size);
        ok = save(artwork::programIcon(size), assets.filePath(dir + QStringLiteral("apps/xrom7k.png"))) && ok;
        ok = save(artwork::settingsFileIcon(size),
                  assets.filePath(dir + QStringLiteral("mimetypes/application-x-xrom7k-settings.png"))) &&
             ok;
    }
    for (int size : {192, 512})
        ok = save(maskableIcon(size), assets.filePath(QStringLiteral("icons/web/maskable-%1.png").arg(size))) && ok;
    return ok ? 0 : 1;
}
