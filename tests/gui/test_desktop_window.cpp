// The window on the desktop around it: the size it opens at and how far it
// shrinks, a dark colour scheme, Enter in the settings, the pause button's
// width. Runs offscreen with the font a Linux desktop gives by default, and
// on a real X server (tests/desktop/with_xvfb.sh) at scales 1 and 2 and under
// a dark KDE scheme (KORVANE_TEST_DARK_KDE=1, read by the toolkit at start).
#include "app/desktop_identity.h"
#include "compat/high_dpi.h"
#include "tests/gui/ui_fixture.h"
#include "tests/support/contrast.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_main.h"
#include "ui/window_fit.h"

#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTextDocument>

#include <cmath>
#include <map>

using namespace ui_test;
using korvane::testing::contrast;

namespace {

bool dark_kde_run()
{
    return qEnvironmentVariableIntValue("KORVANE_TEST_DARK_KDE") == 1;
}

// The scale the desktop of a run asks for through its DPI (Xft.dpi on X11,
// LogPixels under Wine: 120 for 125 %, 144 for 150 %, 168 for 175 %), or 0
// where the run sets none.
qreal desktop_scale()
{
    return qEnvironmentVariable("KORVANE_TEST_DESKTOP_SCALE").toDouble();
}

// The colours of a dark scheme: light text on dark backgrounds.
QPalette made_up_dark_palette()
{
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x2a, 0x2a));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        dark.setColor(role, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::PlaceholderText, QColor(0xcc, 0xcc, 0xcc));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    dark.setColor(QPalette::HighlightedText, QColor(0xfc, 0xfc, 0xfc));
    return dark;
}

// The contrast of a text against its background in a picture of it: the
// background is the commonest colour, the text the colour that stands out
// most from it.
double text_contrast(const QImage &picture)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = 0;
    for (const auto &[colour, count] : counts) {
        if (count > most) {
            most = count;
            background = colour;
        }
    }
    double best = 1;
    for (const auto &entry : counts)
        best = std::max(best, contrast(entry.first, background));
    return best;
}

QString describe(const QWidget *widget)
{
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 (needs %7x%8)")
        .arg(QLatin1String(widget->metaObject()->className()), widget->property("text").toString())
        .arg(widget->x())
        .arg(widget->y())
        .arg(widget->width())
        .arg(widget->height())
        .arg(widget->minimumSizeHint().width())
        .arg(widget->minimumSizeHint().height());
}

// The controls of the white column, without the parts of the list (its
// scroll bars, viewport and rows).
QWidgetList column_controls(KorvaneGUI &gui)
{
    QWidgetList controls;
    const QListView *list = widget<QListView>(gui, "website_list");
    for (QWidget *widget : gui.centralWidget()->findChildren<QWidget *>()) {
        if (!widget->isVisible() || list->isAncestorOf(widget))
            continue;
        if (qobject_cast<QLabel *>(widget) || qobject_cast<QPushButton *>(widget) ||
            qobject_cast<QLineEdit *>(widget) || widget == list)
            controls.append(widget);
    }
    return controls;
}

// Every control inside the window, at least its minimum size, its text in
// full (the status line may shorten its text when its tooltip holds it
// whole), and no two on top of each other.
void check_every_control_whole(KorvaneGUI &gui)
{
    QWidget *central = gui.centralWidget();
    const QWidgetList controls = column_controls(gui);
    QVERIFY(controls.size() >= 20);
    QVector<QRect> places;
    const QLabel *status_line = widget<QLabel>(gui, "status_label");
    for (QWidget *widget : controls) {
        const QRect place(widget->mapTo(central, QPoint(0, 0)), widget->size());
        QVERIFY2(central->rect().contains(place), qPrintable(describe(widget)));
        const QSize needed = widget->minimumSizeHint();
        QVERIFY2(widget->width() >= needed.width() && widget->height() >= needed.height(),
                 qPrintable(describe(widget)));
        if (auto *button = qobject_cast<QPushButton *>(widget)) {
            const QSize hint = button->sizeHint();
            QVERIFY2(button->width() >= hint.width() && button->height() >= hint.height(),
                     qPrintable(describe(widget)));
        }
        auto *label = qobject_cast<QLabel *>(widget);
        if (label && !label->text().isEmpty() && !Qt::mightBeRichText(label->text())) {
            const QFontMetrics metrics = label->fontMetrics();
            const int needed_width = label->wordWrap()
                                         ? metrics.horizontalAdvance(QStringLiteral("Frequency"))
                                         : metrics.horizontalAdvance(label->text());
            if (label == status_line && label->contentsRect().width() < needed_width)
                QCOMPARE(label->toolTip(), label->text());
            else
                QVERIFY2(label->contentsRect().width() >= needed_width,
                         qPrintable(describe(widget)));
        }
        for (int other = 0; other < places.size(); ++other)
            QVERIFY2(!places.at(other).intersects(place),
                     qPrintable(describe(widget) + QStringLiteral(" overlaps ") +
                                describe(controls.at(other))));
        places.append(place);
    }
    // The list shows at least one whole row.
    QVERIFY2(widget<QListView>(gui, "website_list")->viewport()->height() >= 40,
             qPrintable(describe(widget<QListView>(gui, "website_list"))));
}

// The width the window opens at: 900, or, on a screen too short for the
// status line's own line below the countdown, as wide as the line beside it
// needs (and the screen has).
bool opens_at_its_width(const KorvaneGUI &gui)
{
    const bool beside =
        widget<QLabel>(gui, "status_label")->y() == widget<QLabel>(gui, "countdown_label")->y();
    return beside ? gui.width() >= 900 && gui.width() <= gui.screen()->availableGeometry().width()
                  : gui.width() == 900;
}

bool settle(KorvaneGUI &gui)
{
    QTest::qWait(50); // the layout follows a resize or new texts
    return gui.centralWidget()->layout() != nullptr;
}

} // namespace

class TestDesktopWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<korvane::testing::TestHttpServer> server;
    QPalette scheme; // the palette the desktop gave at start

    void seed_answering_store()
    {
        seed_store({{server->url(QStringLiteral("/200")), true},
                    {server->url(QStringLiteral("/204")), true},
                    {refused("disabled"), false}});
    }

    // The white column as the window draws it with all sites answering, the
    // flashers and the countdown held, and nothing focused.
    QImage picture_of_the_column(const QPalette &palette, QImage *input_picture = nullptr)
    {
        QApplication::setPalette(palette);
        seed_answering_store();
        KorvaneGUI gui;
        gui.resize(900, 950);
        gui.show();
        if (!QTest::qWaitForWindowExposed(&gui) || !wait_first_result(gui))
            return {};
        korvane::testing::view::banner(gui).list_flasher().stop();
        gui.session().countdown_timer()->stop();
        show_countdown(gui, 900);
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        settle(gui);
        if (input_picture) {
            widget<QLineEdit>(gui, "beep_frequency_input")->setFocus();
            QTest::qWait(20);
            *input_picture = widget<QLineEdit>(gui, "beep_frequency_input")->grab().toImage();
            widget<QLineEdit>(gui, "beep_frequency_input")->clearFocus();
        }
        return gui.centralWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QPalette dark_scheme() const { return dark_kde_run() ? scheme : made_up_dark_palette(); }
    QPalette default_scheme() const { return QApplication::style()->standardPalette(); }

private slots:
    void initTestCase()
    {
        scheme = QApplication::palette();
        if (dark_kde_run()) // the toolkit has read the dark kdeglobals
            QVERIFY(scheme.color(QPalette::Window).lightness() < 100 &&
                    scheme.color(QPalette::Text).lightness() > 180);
    }
    void init() { server = std::make_unique<korvane::testing::TestHttpServer>(); }
    void cleanup()
    {
        QApplication::setPalette(scheme);
        server.reset();
    }

    // The desktop finds the launcher by the file name, and on X11 by the
    // window class the file promises.
    void names_itself_as_its_desktop_file_does()
    {
        korvane::desktop::set_desktop_identity();
        const QString file = QStringLiteral(KORVANE_DATA_DIR "/") +
                             QGuiApplication::desktopFileName() + QStringLiteral(".desktop");
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QSettings entry(file, QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value(QStringLiteral("StartupWMClass")).toString(),
                 QCoreApplication::applicationName());
        QCOMPARE(entry.value(QStringLiteral("SingleMainWindow")).toString(),
                 QStringLiteral("true"));
    }

    void fitted_geometry_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QMargins frame(2, 30, 2, 2);
        QTest::newRow("room to spare") << QRect(0, 0, 1920, 1080) << QRect(10, 35, 900, 950);
        QTest::newRow("1280 x 1024") << QRect(0, 0, 1280, 1024) << QRect(10, 35, 900, 950);
        QTest::newRow("1366 x 768 with a panel")
            << QRect(0, 0, 1366, 740) << QRect(10, 30, 900, 708);
        QTest::newRow("800 x 600") << QRect(0, 0, 800, 600) << QRect(2, 30, 796, 568);
        QTest::newRow("a second screen to the right")
            << QRect(1920, 0, 1280, 720) << QRect(1922, 30, 900, 688);
    }
    void fitted_geometry()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(korvane::window_fit::fitted_geometry(QRect(10, 35, 900, 950), available,
                                                      QMargins(2, 30, 2, 2)),
                 expected);
    }

    void opens_at_900_by_950_or_what_the_screen_has()
    {
        seed_store({{refused("a"), true}});
        KorvaneGUI gui;
        gui.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gui));
        QVERIFY(settle(gui));
        const QRect available = gui.screen()->availableGeometry();
        const QSize wanted(900, 950);
        const QString size = QStringLiteral("%1x%2 on %3x%4")
                                 .arg(gui.width())
                                 .arg(gui.height())
                                 .arg(available.width())
                                 .arg(available.height());
        // Room for the window and a title bar above it. Offscreen, the screen
        // has a made-up size and the window keeps the size it asks for.
        if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
            (available.width() >= wanted.width() + 20 &&
             available.height() >= wanted.height() + 60)) {
            QCOMPARE(gui.size(), wanted);
        } else {
            QVERIFY2(opens_at_its_width(gui) && gui.height() < wanted.height(), qPrintable(size));
            // Inside the free area, unless that is smaller than the window's
            // smallest size (made smaller still on a short screen), which it
            // then keeps.
            const QSize smallest = gui.minimumSizeHint();
            if (smallest.width() <= available.width() &&
                smallest.height() + 60 <= available.height())
                QVERIFY2(available.contains(gui.frameGeometry()), qPrintable(size));
            else
                QVERIFY2(available.contains(gui.frameGeometry()) ||
                             gui.width() == std::max(smallest.width(),
                                                     std::min(wanted.width(), available.width())) ||
                             gui.height() == smallest.height(),
                         qPrintable(size));
        }
        check_every_control_whole(gui);
    }

    // At a desktop's fractional scale the window takes that scale as it is
    // (not rounded to 1 or 2) and opens whole inside the free area, every
    // control whole, however far the screen's room made it shrink.
    void opens_whole_at_the_desktops_scale()
    {
        if (desktop_scale() == 0)
            QSKIP("only on a desktop that asks for a scale");
        seed_store({{refused("a"), true}, {refused("b"), false}});
        KorvaneGUI gui;
        gui.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gui));
        QVERIFY(wait_first_result(gui));
        widget<QLabel>(gui, "status_label")
            ->setText(QStringLiteral("Database imported successfully"));
        QVERIFY(settle(gui));
        const QRect available = gui.screen()->availableGeometry();
        QVERIFY2(available.contains(gui.frameGeometry()),
                 qPrintable(QStringLiteral("window %1x%2+%3+%4 on %5x%6 (%7 device pixels wide, "
                                           "smallest %8x%9)")
                                .arg(gui.frameGeometry().width())
                                .arg(gui.frameGeometry().height())
                                .arg(gui.frameGeometry().x())
                                .arg(gui.frameGeometry().y())
                                .arg(available.width())
                                .arg(available.height())
                                .arg(qRound(gui.frameGeometry().width() * gui.devicePixelRatioF()))
                                .arg(gui.minimumSizeHint().width())
                                .arg(gui.minimumSizeHint().height())));
        check_every_control_whole(gui);
        QCOMPARE(gui.devicePixelRatioF(), desktop_scale());
        // The fonts keep their size in the layout's pixels: the scale enlarges
        // them, not the font DPI as well.
        QCOMPARE(gui.logicalDpiY(), 96);
    }

    void shrinks_to_1000_by_700_with_every_control_whole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("switched"); // paused, tone off, one site failing
        QTest::newRow("900 x 950") << QSize(900, 950) << false;
        QTest::newRow("900 x 950, switched") << QSize(900, 950) << true;
        QTest::newRow("1000 x 700") << QSize(1000, 700) << false;
        QTest::newRow("1000 x 700, switched") << QSize(1000, 700) << true;
        QTest::newRow("smallest") << QSize(1, 1) << true;
    }
    void shrinks_to_1000_by_700_with_every_control_whole()
    {
        QFETCH(QSize, size);
        QFETCH(bool, switched);
        seed_store({{refused("a"), true}, {refused("b"), false}}, [] {
            korvane::store::Settings settings = quiet_settings();
            settings.sound_enabled = true;
            return settings;
        }());
        KorvaneGUI gui;
        gui.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gui));
        QVERIFY(wait_first_result(gui));
        QVERIFY2(gui.minimumSizeHint().width() <= 1000 && gui.minimumSizeHint().height() <= 700,
                 qPrintable(QStringLiteral("smallest %1x%2")
                                .arg(gui.minimumSizeHint().width())
                                .arg(gui.minimumSizeHint().height())));
        if (switched) {
            click(gui, "pause_button");
            click(gui, "sound_button");
            widget<QLabel>(gui, "status_label")
                ->setText(QStringLiteral("Database imported successfully"));
        }
        gui.resize(size);
        QVERIFY(settle(gui));
        if (size.width() >= 900)
            QCOMPARE(gui.size(), size);
        check_every_control_whole(gui);
    }

    void the_status_line_shortens_its_text_and_keeps_it_in_the_tooltip()
    {
        seed_store({{refused("a"), true}});
        KorvaneGUI gui;
        gui.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gui));
        gui.resize(900, 950);
        QVERIFY(settle(gui));
        QVERIFY(widget<QLabel>(gui, "status_label")->toolTip().isEmpty());
        const QString long_text = QStringLiteral("Error importing database: ") +
                                  QString(QStringLiteral("the file is not what it seems; ")) +
                                  QStringLiteral("nothing was changed");
        widget<QLabel>(gui, "status_label")->setText(long_text);
        gui.resize(1, gui.height());
        QVERIFY(settle(gui));
        QCOMPARE(widget<QLabel>(gui, "status_label")->text(), long_text);
        QVERIFY(widget<QLabel>(gui, "status_label")->width() <
                widget<QLabel>(gui, "status_label")->fontMetrics().horizontalAdvance(long_text));
        QCOMPARE(widget<QLabel>(gui, "status_label")->toolTip(), long_text);
        // Back to a short text with room for it: whole, and no tooltip.
        gui.resize(900, 950);
        widget<QLabel>(gui, "status_label")->setText(QStringLiteral("Settings applied"));
        QVERIFY(settle(gui));
        QVERIFY(widget<QLabel>(gui, "status_label")->toolTip().isEmpty());
    }

    // At the size the window opens at, with the default fonts, every text the
    // commands leave in the status line shows whole beside a countdown of
    // three-digit minutes, in either pause state; shortening is for a window
    // made narrower.
    void every_status_text_shows_whole_at_the_default_size_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("paused");
        const char *const texts[] = {"Monitoring active",
                                     "Monitoring paused",
                                     "Checking now...",
                                     "Manual check complete",
                                     "All sites available",
                                     "100 site(s) unavailable",
                                     "Settings applied",
                                     "Invalid settings values",
                                     "Database exported successfully",
                                     "Database imported successfully",
                                     "Database reset to defaults",
                                     "Database folder opened",
                                     "Could not save changes"};
        for (const char *text : texts) {
            for (const bool paused : {false, true})
                QTest::addRow("%s%s", text, paused ? ", paused" : "")
                    << QString::fromLatin1(text) << paused;
        }
    }
    void every_status_text_shows_whole_at_the_default_size()
    {
        QFETCH(QString, text);
        QFETCH(bool, paused);
        korvane::store::Settings settings = quiet_settings();
        settings.interval_minutes = 120;
        seed_store({{refused("a"), true}}, settings);
        std::unique_ptr<KorvaneGUI> gui = open_quiet_window();
        QVERIFY(gui);
        gui->show();
        QVERIFY(QTest::qWaitForWindowExposed(gui.get()));
        // A small screen takes some of the height, never the width.
        QVERIFY2(opens_at_its_width(*gui), qPrintable(QString::number(gui->width())));
        if (paused)
            click(*gui, "pause_button");
        show_countdown(*gui, 120 * 60);
        QCOMPARE(widget<QLabel>(*gui, "countdown_label")->text(),
                 QStringLiteral("Next check: 120:00"));
        widget<QLabel>(*gui, "status_label")->setText(text);
        QVERIFY(settle(*gui));

        for (QLabel *label :
             {widget<QLabel>(*gui, "countdown_label"), widget<QLabel>(*gui, "status_label")}) {
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(label->contentsRect().width() >= needed,
                     qPrintable(QStringLiteral("\"%1\" has %2 px of the %3 it needs")
                                    .arg(label->text())
                                    .arg(label->contentsRect().width())
                                    .arg(needed)));
        }
        QVERIFY(widget<QLabel>(*gui, "status_label")->toolTip().isEmpty());
        check_every_control_whole(*gui);
    }

    void a_dark_scheme_draws_the_column_as_the_default_does()
    {
        QImage default_input;
        QImage dark_input;
        const QImage by_default = picture_of_the_column(default_scheme(), &default_input);
        const QImage under_dark = picture_of_the_column(dark_scheme(), &dark_input);
        QVERIFY(!by_default.isNull() && !under_dark.isNull());
        QCOMPARE(under_dark.size(), by_default.size());
        int differing = 0;
        for (int y = 0; y < by_default.height(); ++y)
            for (int x = 0; x < by_default.width(); ++x)
                differing += by_default.pixel(x, y) != under_dark.pixel(x, y);
        if (differing) {
            by_default.save(QDir::temp().filePath(QStringLiteral("korvane-default.png")));
            under_dark.save(QDir::temp().filePath(QStringLiteral("korvane-dark.png")));
        }
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
        // Typing into a settings input: text and cursor as by default.
        QVERIFY(default_input == dark_input);
    }

    void every_text_reads_under_a_dark_scheme()
    {
        QApplication::setPalette(dark_scheme());
        seed_answering_store();
        KorvaneGUI gui;
        gui.resize(900, 950);
        gui.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gui));
        QVERIFY(wait_first_result(gui));
        korvane::testing::view::banner(gui).list_flasher().stop();
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        QVERIFY(settle(gui));

        // The texts whose colours come from the palette or from a text colour
        // the window sets on the white column; the buttons and the banner
        // have both their colours fixed by their looks.
        QWidgetList texts;
        const QLabel *banner = widget<QLabel>(gui, "status_display");
        for (QWidget *widget : gui.centralWidget()->findChildren<QWidget *>()) {
            // Only what shows whole (the list keeps rows out of its view).
            if (!widget->isVisible() || widget->visibleRegion().boundingRect() != widget->rect() ||
                qobject_cast<QPushButton *>(widget) || widget == banner)
                continue;
            const bool has_text = !widget->property("text").toString().isEmpty();
            if ((qobject_cast<QLabel *>(widget) && has_text) ||
                (qobject_cast<QCheckBox *>(widget) && has_text) ||
                qobject_cast<QLineEdit *>(widget))
                texts.append(widget);
        }
        QVERIFY(texts.size() >= 12);
        QVERIFY(widget<QLineEdit>(gui, "site_input")->text().isEmpty()); // its placeholder shows
        widget<QLineEdit>(gui, "site_input")->setText(QString());
        QWidget *central = gui.centralWidget();
        for (QWidget *widget : qAsConst(texts)) {
            const QImage picture =
                central->grab(QRect(widget->mapTo(central, QPoint(0, 0)), widget->size()))
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
            const double ratio = text_contrast(picture);
            if (ratio < 4.5)
                picture.save(QDir::temp().filePath(QStringLiteral("korvane-low-contrast.png")));
            QVERIFY2(ratio >= 4.5,
                     qPrintable(describe(widget) + QStringLiteral(": contrast %1").arg(ratio)));
        }
        // Typed text in the site input as well.
        widget<QLineEdit>(gui, "site_input")->setText(QStringLiteral("www.example.org"));
        const QImage typed = widget<QLineEdit>(gui, "site_input")
                                 ->grab()
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        QVERIFY(text_contrast(typed) >= 4.5);
    }

    void the_menus_read_under_a_dark_scheme()
    {
        QApplication::setPalette(dark_scheme());
        seed_store({{refused("a"), true}});
        KorvaneGUI gui;
        const QList<QMenu *> menus = gui.menuBar()->findChildren<QMenu *>();
        QCOMPARE(menus.size(), 3);
        for (QMenu *menu : menus) {
            menu->ensurePolished();
            // The menus set their text colour, #000066, so they set the
            // background it is drawn on as well.
            const QColor background = menu->palette().color(QPalette::Window);
            QVERIFY2(contrast(QColor(0x00, 0x00, 0x66).rgb(), background.rgb()) >= 4.5,
                     qPrintable(menu->title() + QStringLiteral(" on ") + background.name()));
        }
    }

    void enter_in_a_settings_input_applies_them_data()
    {
        QTest::addColumn<int>("input"); // 0 to 3, in the order of the row
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        QTest::newRow("duration") << 0 << QStringLiteral("3") << QStringLiteral("Settings applied");
        QTest::newRow("frequency")
            << 1 << QStringLiteral("880") << QStringLiteral("Settings applied");
        QTest::newRow("interval") << 2 << QStringLiteral(" 7 ")
                                  << QStringLiteral("Settings applied");
        QTest::newRow("timeout") << 3 << QStringLiteral("4") << QStringLiteral("Settings applied");
        QTest::newRow("not a number")
            << 2 << QStringLiteral("7.5") << QStringLiteral("Invalid settings values");
    }
    void enter_in_a_settings_input_applies_them()
    {
        QFETCH(int, input);
        QFETCH(QString, text);
        QFETCH(QString, status);
        seed_store({{refused("a"), true}});
        std::unique_ptr<KorvaneGUI> gui = open_quiet_window();
        QVERIFY(gui);
        QLineEdit *inputs[] = {widget<QLineEdit>(*gui, "beep_duration_input"),
                               widget<QLineEdit>(*gui, "beep_frequency_input"),
                               widget<QLineEdit>(*gui, "interval_input"),
                               widget<QLineEdit>(*gui, "timeout_input")};
        QLineEdit *edit = inputs[input];
        const int old = worker_number(*gui);
        edit->setText(text);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), status);
        const korvane::store::Settings stored = stored_settings();
        const qint64 values[] = {stored.beep_duration, stored.beep_frequency,
                                 stored.interval_minutes, stored.timeout_seconds};
        if (status == QLatin1String("Settings applied")) {
            QCOMPARE(values[input], text.trimmed().toLongLong());
            QVERIFY(worker_replaced(*gui, old));
        } else {
            QCOMPARE(values[input], qint64(15));
            QVERIFY(worker_kept(*gui, old));
        }
        QCOMPARE(edit->text(), text); // as typed
    }

    void the_pause_button_keeps_its_width()
    {
        seed_store({{refused("a"), true}});
        std::unique_ptr<KorvaneGUI> gui = open_quiet_window();
        QVERIFY(gui);
        gui->show();
        QVERIFY(QTest::qWaitForWindowExposed(gui.get()));
        QVERIFY(settle(*gui));
        const int width = widget<QPushButton>(*gui, "pause_button")->width();
        const QPoint dot = widget<QLabel>(*gui, "monitor_indicator")->pos();
        click(*gui, "pause_button");
        QVERIFY(settle(*gui));
        QCOMPARE(widget<QPushButton>(*gui, "pause_button")->text(),
                 QStringLiteral("\u25B6 RESUME MONITORING"));
        QCOMPARE(widget<QPushButton>(*gui, "pause_button")->width(), width);
        QCOMPARE(widget<QLabel>(*gui, "monitor_indicator")->pos(), dot);
        QVERIFY(widget<QPushButton>(*gui, "pause_button")->width() >=
                widget<QPushButton>(*gui, "pause_button")->sizeHint().width());
        click(*gui, "pause_button");
        QVERIFY(settle(*gui));
        QCOMPARE(widget<QPushButton>(*gui, "pause_button")->width(), width);
        QCOMPARE(widget<QLabel>(*gui, "monitor_indicator")->pos(), dot);
    }
};

namespace {

// A dark Plasma scheme, as the toolkit's KDE theme reads it.
void write_dark_kdeglobals(const QString &home)
{
    QDir(home).mkpath(QStringLiteral(".config"));
    const QString target = home + QStringLiteral("/.config/kdeglobals");
    if (!QFile::copy(QStringLiteral(KORVANE_DARK_KDEGLOBALS), target))
        qFatal("cannot write kdeglobals");
}

} // namespace

int main(int argc, char *argv[])
{
    korvane::testing::TestEnvironment environment;
    if (dark_kde_run()) {
        write_dark_kdeglobals(environment.home());
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        qputenv("KDE_SESSION_VERSION", "5");
        qunsetenv("QT_QPA_PLATFORMTHEME");
        qunsetenv("XDG_CONFIG_HOME");
    }
    // As the program sets them.
    korvane::compat::enable_high_dpi_scaling();
    QApplication app(argc, argv);
    // Offscreen, the font a Linux desktop gives when it sets none (on X the
    // desktop's theme gives it).
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    TestDesktopWindow tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_desktop_window.moc"
