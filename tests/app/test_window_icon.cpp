// The window icon: each size served from the file that fits it, and a file
// read only once a size is asked for, not when the icon is made.
#include "app/window_icon.h"
#include "tests/support/test_main.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

namespace {

// Each file its own colour, to tell which one served a size.
const QMap<int, QColor> colours{{16, Qt::red}, {32, Qt::green}, {64, Qt::blue}};

} // namespace

class TestWindowIcon : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QMap<int, QString> files;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        for (auto colour = colours.begin(); colour != colours.end(); ++colour)
            files.insert(colour.key(), dir.filePath(QStringLiteral("%1.png").arg(colour.key())));
    }

    // Each case makes its icon before the files exist.
    void cleanup()
    {
        for (const QString &file : qAsConst(files))
            QFile::remove(file);
    }

    void a_size_comes_from_the_file_that_fits_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("side");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("a file's own size") << 32 << 32 << colours[32];
        QTest::newRow("between two: the larger, scaled down") << 20 << 20 << colours[32];
        QTest::newRow("the smallest") << 8 << 8 << colours[16];
        QTest::newRow("beyond the largest: never scaled up") << 300 << 64 << colours[64];
    }
    void a_size_comes_from_the_file_that_fits()
    {
        QFETCH(int, asked);
        QFETCH(int, side);
        QFETCH(QColor, colour);
        // Made before its files exist: nothing may be read yet.
        const QIcon icon = korvane::desktop::icon_from_files(files);
        for (auto file = files.begin(); file != files.end(); ++file) {
            QImage image(file.key(), file.key(), QImage::Format_ARGB32);
            image.fill(colours[file.key()]);
            QVERIFY(image.save(file.value()));
        }

        QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {64, 64}}));
        QCOMPARE(icon.actualSize(QSize(asked, asked)), QSize(side, side));
        const QImage shown = icon.pixmap(asked, asked).toImage();
        QCOMPARE(shown.size(), QSize(side, side));
        QCOMPARE(shown.pixelColor(side / 2, side / 2), colour);
    }

    void a_missing_file_gives_no_pixmap()
    {
        const QIcon icon = korvane::desktop::icon_from_files({{16, dir.filePath("none.png")}});
        QVERIFY(icon.pixmap(16, 16).isNull());
    }
};

KORVANE_TEST_MAIN(TestWindowIcon)
#include "test_window_icon.moc"
