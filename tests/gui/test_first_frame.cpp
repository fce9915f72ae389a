// The window's first frame comes before what the user does not need to see
// it: the first sweep (its worker loads libcurl and its TLS libraries) begins
// once the window has been drawn, and still begins, once, when the window is
// never shown at all. Its worker is there from the start, with its sites.
#include "tests/gui/ui_fixture.h"
#include "tests/support/first_paint.h"
#include "tests/support/test_main.h"

using namespace ui_test;

class TestFirstFrame : public QObject {
    Q_OBJECT

private slots:
    void first_sweep_starts_after_the_first_frame()
    {
        seed_store({{refused("a"), true}});
        KorvaneGUI gui;
        QCOMPARE(worker_number(gui), 1);
        // The sweep's worker as it stands at the first paint.
        std::optional<korvane::MonitorWorker> worker_at_paint;
        const korvane::testing::FirstPaint paint(
            gui, [&] { worker_at_paint = gui.session().monitor_worker(); });
        gui.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gui));
        QTRY_VERIFY(paint.painted());
        QVERIFY(worker_at_paint);
        QCOMPARE(worker_at_paint->number, 1);
        QCOMPARE(worker_at_paint->urls, QStringList{refused("a")});
        QVERIFY(!worker_at_paint->running);

        // Right after it, and once: the first result comes from worker 1.
        QVERIFY(wait_first_result(gui));
        QCOMPARE(worker_number(gui), 1);
        QCOMPARE(worker_objects(gui), 1);
    }

    void an_unshown_window_still_sweeps_once()
    {
        seed_store({{refused("a"), true}});
        KorvaneGUI gui;
        QVERIFY(wait_first_result(gui));
        QCOMPARE(worker_number(gui), 1);
        QCOMPARE(worker_objects(gui), 1);
        QVERIFY(gui.session().countdown_timer()->isActive());
        // Showing it later starts nothing more.
        gui.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gui));
        QTest::qWait(100);
        QCOMPARE(worker_number(gui), 1);
        QCOMPARE(worker_objects(gui), 1);
    }
};

KORVANE_TEST_MAIN(TestFirstFrame)
#include "test_first_frame.moc"
