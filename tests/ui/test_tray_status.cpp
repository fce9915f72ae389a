/*
 * Checks the decisions behind the tray icon: which light goes with a number of failures and a
 * pause, how that light is drawn, and what a click should do to the window. Each test slot runs
 * once for each row of the table its _data function fills, and fetches the row's values by column
 * name. The window's state is passed in as plain values, so no window has to be built.
 */
#include "tests/support/test_main.h"
#include "ui/tray_status.h"

#include <QImage>

using korvane::tray::Click;
using korvane::tray::Light;

// The enums serve as column types in the tables below, and Qt Test handles columns through the
// meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Light)
Q_DECLARE_METATYPE(Click)

class TestTrayStatus : public QObject {
    Q_OBJECT

private slots:
    void light_follows_the_banner_data()
    {
        QTest::addColumn<int>("failing");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<Light>("expected");
        QTest::newRow("all well") << 0 << false << Light::well;
        QTest::newRow("paused") << 0 << true << Light::paused;
        QTest::newRow("failing") << 3 << false << Light::alert;
        // A failure outranks the pause: one failing site gives the alert even though paused is
        // set.
        QTest::newRow("failing while paused") << 1 << true << Light::alert;
    }
    void light_follows_the_banner()
    {
        QFETCH(int, failing);
        QFETCH(bool, paused);
        QFETCH(Light, expected);
        QCOMPARE(korvane::tray::light(failing, paused), expected);
    }

    // The icon is drawn in its light's colour at every size a panel asks.
    void icon_is_a_dot_of_its_colour_data()
    {
        QTest::addColumn<Light>("light");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("alert") << Light::alert << QColor(0xFF, 0x00, 0x00);
        QTest::newRow("paused") << Light::paused << QColor(0xFF, 0xFF, 0x00);
        QTest::newRow("well") << Light::well << QColor(0x00, 0xAA, 0x00);
    }
    void icon_is_a_dot_of_its_colour()
    {
        QFETCH(Light, light);
        QFETCH(QColor, colour);
        const QIcon icon = korvane::tray::icon(light);
        // An empty list of sizes would let the loop pass without having looked at a single pixel.
        QVERIFY(!icon.availableSizes().isEmpty());
        for (const QSize &size : icon.availableSizes()) {
            const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(image.pixelColor(size.width() / 2, size.height() / 2), colour);
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0); // round, on a clear ground
        }
    }

    void click_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<bool>("active");
        QTest::addColumn<Click>("expected");
        QTest::newRow("in front") << true << false << true << Click::minimise;
        QTest::newRow("behind another") << true << false << false << Click::raise;
        // A minimised window still counts as visible in Qt, so the flag is passed separately.
        QTest::newRow("minimised") << true << true << false << Click::raise;
        QTest::newRow("hidden") << false << false << false << Click::raise;
    }
    void click()
    {
        QFETCH(bool, visible);
        QFETCH(bool, minimised);
        QFETCH(bool, active);
        QFETCH(Click, expected);
        QCOMPARE(korvane::tray::on_click(visible, minimised, active), expected);
    }
};

KORVANE_TEST_MAIN(TestTrayStatus)
#include "test_tray_status.moc"
