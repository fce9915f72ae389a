// The window on a screen of twice the density, with the toolkit's high-DPI
// scaling on as the program runs it, and with large fonts: no text may be
// clipped. The toolkit reads the scale (QT_SCALE_FACTOR, 2 unless set) and a
// font DPI (QT_FONT_DPI, set by the large-fonts run) once, before the
// application object, so each is a run of this executable of its own. A
// font DPI above 96 is a desktop's scale setting, which the toolkit passes
// through as a further factor (120 dpi: 125 %).
#include "compat/high_dpi.h"
#include "tests/gui/ui_fixture.h"
#include "tests/support/test_main.h"

#include <QFontMetrics>
#include <QScopeGuard>
#include <QTextDocument>

using namespace ui_test;

namespace {

QString describe(QWidget *widget)
{
    return QStringLiteral("%1 \"%2\": %3x%4, needs %5x%6")
        .arg(QLatin1String(widget->metaObject()->className()), widget->property("text").toString())
        .arg(widget->width())
        .arg(widget->height())
        .arg(widget->sizeHint().width())
        .arg(widget->sizeHint().height());
}

} // namespace

class TestUiHighDpi : public QObject {
    Q_OBJECT

private slots:
    // Guards the other cases: they mean something only at the asked scale.
    void runs_at_the_asked_scale()
    {
        seed_store({{refused("a"), true}});
        KorvaneGUI gui;
        gui.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gui));
        const qreal asked = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
        QVERIFY(asked > 1);
        const qreal scale = asked * qEnvironmentVariableIntValue("QT_FONT_DPI") / 96.0;
        QCOMPARE(gui.devicePixelRatioF(), scale);
        // Neither rounded nor made up for in the fonts' DPI.
        QCOMPARE(gui.logicalDpiY(), 96);
        // A picture of the window has the screen's pixels, not the layout's.
        const QPixmap shot = gui.grab();
        QCOMPARE(shot.width(), qRound(gui.width() * scale));
        QCOMPARE(shot.height(), qRound(gui.height() * scale));
    }

    void no_text_is_clipped_data()
    {
        QTest::addColumn<qreal>("font_factor"); // of the application font
        QTest::addColumn<bool>("switched");     // paused, tone on, a long status text

        QTest::newRow("as it opens") << 1.0 << false;
        QTest::newRow("paused, tone on") << 1.0 << true;
        QTest::newRow("larger application font") << 1.5 << false;
        QTest::newRow("larger application font, paused, tone on") << 1.5 << true;
    }

    void no_text_is_clipped()
    {
        QFETCH(qreal, font_factor);
        QFETCH(bool, switched);
        const QFont original = QApplication::font();
        QFont larger = original;
        larger.setPointSizeF(original.pointSizeF() * font_factor);
        QApplication::setFont(larger);
        auto restore = qScopeGuard([&] { QApplication::setFont(original); });

        // One failing site, so the banner shows its longer alert text.
        seed_store({{refused("a"), true}, {refused("b"), false}});
        KorvaneGUI gui;
        gui.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gui));
        QVERIFY(wait_first_result(gui));
        QCOMPARE(widget<QLabel>(gui, "status_display")->text(),
                 QStringLiteral("1 SITE(S) UNAVAILABLE"));
        if (switched) {
            click(gui, "pause_button");
            click(gui, "sound_button");
            widget<QLabel>(gui, "status_label")
                ->setText(QStringLiteral("Database imported successfully"));
        }
        QTest::qWait(50); // the layout follows the new texts

        QWidgetList widgets;
        for (QPushButton *button : gui.centralWidget()->findChildren<QPushButton *>())
            widgets.append(button);
        for (QLabel *label : gui.centralWidget()->findChildren<QLabel *>())
            widgets.append(label);
        QVERIFY(widgets.size() >= 20);
        const QLabel *status_line = widget<QLabel>(gui, "status_label");
        for (QWidget *widget : qAsConst(widgets)) {
            // The dots hold no text and have their fixed size.
            if (!widget->isVisible() || widget->property("text").toString().isEmpty())
                continue;
            // The status line may shorten its text when its tooltip holds it.
            if (widget == status_line && widget->toolTip() == status_line->text())
                continue;
            QVERIFY2(widget->width() >= widget->sizeHint().width(), qPrintable(describe(widget)));
            QVERIFY2(widget->height() >= widget->sizeHint().height(), qPrintable(describe(widget)));
            // Plain texts measured directly as well, in the widget's own font.
            auto *label = qobject_cast<QLabel *>(widget);
            if (label && !Qt::mightBeRichText(label->text())) {
                const int needed = label->fontMetrics().horizontalAdvance(label->text());
                QVERIFY2(label->contentsRect().width() >= needed, qPrintable(describe(widget)));
            }
        }
    }
};

int main(int argc, char *argv[])
{
    korvane::testing::TestEnvironment environment;
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    // The offscreen platform's made-up screen has 100 dpi on Qt 5, which the
    // toolkit would pass through as 4 % more scale.
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
    // As the program sets them.
    korvane::compat::enable_high_dpi_scaling();
    QApplication app(argc, argv);
    TestUiHighDpi tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_ui_high_dpi.moc"
