/*
 * Checks two functions on startup ids by table: one builds the message that removes an id, the
 * other reads the time from the id's end.
 */
#include "tests/support/test_main.h"
#include "ui/startup_notification.h"

class TestStartupNotification : public QObject {
    Q_OBJECT

private slots:
    void remove_message_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("plain") << QByteArray("kwin-1-host-korvane-0_TIME12")
                               << QByteArray("remove: ID=kwin-1-host-korvane-0_TIME12");
        QTest::newRow("a blank") << QByteArray("a b") << QByteArray("remove: ID=\"a b\"");
        // Quotes are put round an id only when it needs them; inside, a quote and a backslash each
        // get a backslash in front, so these five characters become seven.
        QTest::newRow("quote and backslash")
            << QByteArray("a\"b\\c") << QByteArray("remove: ID=\"a\\\"b\\\\c\"");
    }
    void remove_message()
    {
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, message);
        QCOMPARE(korvane::startup::remove_message(id), message);
    }

    // The number after the last _TIME counts. A result of 0 means no usable time: no mark, no
    // number, or one too large, as 4294967296, which is 2 to the power of 32.
    void time_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<uint>("time");
        QTest::newRow("at the end") << QByteArray("launcher-3-host-korvane-1_TIME4242") << 4242u;
        QTest::newRow("none") << QByteArray("launcher-3-host-korvane-1") << 0u;
        QTest::newRow("not a number") << QByteArray("x_TIMEsoon") << 0u;
        QTest::newRow("the last one") << QByteArray("x_TIME1-y_TIME2") << 2u;
        QTest::newRow("beyond 32 bits") << QByteArray("x_TIME4294967296") << 0u;
    }
    void time()
    {
        QFETCH(QByteArray, id);
        QFETCH(uint, time);
        QCOMPARE(uint(korvane::startup::time_of(id)), time);
    }
};

KORVANE_TEST_MAIN(TestStartupNotification)
#include "test_startup_notification.moc"
