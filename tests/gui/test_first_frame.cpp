// The window's first frame comes before what the user does not need to see
// it: the first sweep (its worker loads libcurl and its TLS libraries) starts
// once the window has been drawn, and still starts, once, when the window is
// never shown at all.
#include "tests/gui/ui_fixture.h"
#include "tests/support/test_main.h"

#include <QEvent>

using namespace ui_test;

namespace {

// The window's first paint, and the sweep's worker as it stood then.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(KorvaneGUI &gui)
        : gui_(gui)
    {
        gui.installEventFilter(this);
    }

    bool painted = false;
    int worker_at_paint = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &gui_ && event->type() == QEvent::Paint && !painted) {
            painted = true;
            worker_at_paint = worker_number(gui_);
        }
        return false;
    }

private:
    KorvaneGUI &gui_;
};

} // namespace

class TestFirstFrame : public QObject {
    Q_OBJECT

private slots:
    void first_sweep_starts_after_the_first_frame()
    {
        seed_store({{refused("a"), true}});
        KorvaneGUI gui;
        FirstPaint paint(gui);
        gui.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gui));
        QTRY_VERIFY(paint.painted);
        QCOMPARE(paint.worker_at_paint, 0);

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
