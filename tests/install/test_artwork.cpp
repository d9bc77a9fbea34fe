// The committed PNGs are what the window, the about box and the desktop show;
// tools/make-icons draws them. A drawing changed without redrawing the PNGs
// (or a PNG touched up by hand) would leave sizes that no longer agree.
#include <QBuffer>
#include <QImage>
#include <QTest>

#include "artwork.h"

class TestArtwork : public QObject {
    Q_OBJECT

    static QImage committed(const QString& relative) { return QImage(QStringLiteral(OM7_ASSETS_DIR "/") + relative); }

    // What make-icons would write: the drawing through the PNG codec, whose
    // straight alpha rounds the premultiplied drawing.
    static QImage asWritten(const QImage& drawing)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        drawing.save(&buffer, "PNG");
        return QImage::fromData(bytes, "PNG");
    }

private Q_SLOTS:
    void iconsAreTheDrawingsAtEverySize_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("settingsFile");
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString dir = QStringLiteral("icons/hicolor/%1x%1/").arg(size);
            QTest::addRow("program icon %d", size) << dir + QStringLiteral("apps/xrom7k.png") << false << size;
            QTest::addRow("settings-file icon %d", size)
                << dir + QStringLiteral("mimetypes/application-x-xrom7k-settings.png") << true << size;
        }
        QTest::addRow("about box icon") << QStringLiteral("icons/xrom7k-32.png") << false << 32;
    }

    void iconsAreTheDrawingsAtEverySize()
    {
        QFETCH(QString, file);
        QFETCH(bool, settingsFile);
        QFETCH(int, size);
        const QImage png = committed(file);
        QVERIFY2(!png.isNull(), qPrintable(file));
        QCOMPARE(png.size(), QSize(size, size));
        const QImage drawn = settingsFile ? artwork::settingsFileIcon(size) : artwork::programIcon(size);
        QCOMPARE(png, asWritten(drawn));
        // See-through corners, so the rounded tile and the sheet sit on any
        // panel or file-manager background rather than on a square.
        QVERIFY(qAlpha(png.pixel(0, 0)) < 128);
        QVERIFY(qAlpha(png.pixel(size - 1, 0)) < 128);
    }

    void bannerFitsItsPlaceAndIsOpaque()
    {
        const QImage png = committed(QStringLiteral("banner.png"));
        QCOMPARE(png.size(), QSize(498, 48));
        QVERIFY(!png.hasAlphaChannel());
        // Text drawing depends on the installed faces, so only the size and
        // the strip's own colours are compared with the drawing.
        const QImage drawn = artwork::banner();
        QCOMPARE(drawn.size(), png.size());
        QCOMPARE(png.pixel(0, 47), drawn.pixel(0, 47));
        QCOMPARE(png.pixel(497, 0), drawn.pixel(497, 0));
    }
};

QTEST_MAIN(TestArtwork)
#include "test_artwork.moc"
