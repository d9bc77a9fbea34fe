#include <QtTest>

#include "programicon.h"

// The window icon: the X11 platform asks for every size the icon lists, for
// every window, so the list holds only what a window system uses and each
// size is read once.
class TestProgramIcon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsTheWindowSizes()
    {
        const QList<QSize> sizes = programIcon().availableSizes();
        QCOMPARE(sizes, (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
    }

    void eachSizeIsTheArtworkReadOnce()
    {
        const QIcon icon = programIcon();
        for (const QSize& size : icon.availableSizes()) {
            const QPixmap first = icon.pixmap(size);
            QCOMPARE(first.size(), size);
            const QImage artwork(
                QStringLiteral(OM7_ASSETS_DIR "/icons/hicolor/%1x%1/apps/xrom7k.png").arg(size.width()));
            QCOMPARE(first.toImage().convertToFormat(QImage::Format_ARGB32),
                     artwork.convertToFormat(QImage::Format_ARGB32));
            // The same pixmap again, not a second decoding.
            QCOMPARE(icon.pixmap(size).cacheKey(), first.cacheKey());
        }
    }

    void otherSizesFromTheNearest()
    {
        const QIcon icon = programIcon();
        QCOMPARE(icon.pixmap(QSize(20, 20)).size(), QSize(20, 20));
        QCOMPARE(icon.pixmap(QSize(256, 256)).size(), QSize(256, 256));
    }
};

QTEST_MAIN(TestProgramIcon)
#include "test_programicon.moc"
