// The window's first frame comes before what the user does not need to see
// it: the first sweep (its worker loads libcurl and its TLS libraries) starts
// once the window has been drawn, and still starts, once, when the window is
// never shown at all.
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
        // The sweep's worker as it stands at the first paint.
        int worker_at_paint = -1;
        const korvane::testing::FirstPaint paint(gui,
                                                 [&] { worker_at_paint = worker_number(gui); });
        gui.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gui));
        QTRY_VERIFY(paint.painted());
        QCOMPARE(worker_at_paint, 0);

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
