// Editing the site list: adding, removing and switching a site, each stored at
// once and followed by a new monitor worker; and rows that follow a real sweep.
#include "tests/gui/ui_fixture.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_main.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextDocumentFragment>

using namespace ui_test;
namespace view = korvane::testing::view;

class TestUiSiteList : public QObject {
    Q_OBJECT

    std::unique_ptr<KorvaneGUI> gui;
    const QString a = refused("a");
    const QString b = QStringLiteral("https://127.0.0.1:9/b");
    const QString c = refused("c");

private slots:
    void init()
    {
        seed_store({{a, true}, {b, true}, {c, true}});
        gui = open_quiet_window();
        QVERIFY(gui);
    }
    void cleanup() { gui.reset(); }

    void add_puts_https_in_front_only_without_a_scheme_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("by_enter");
        QTest::addColumn<QString>("added"); // empty: nothing changes

        QTest::newRow("no scheme, blanks around") << QStringLiteral("  127.0.0.1:9/new  ") << true
                                                  << QStringLiteral("https://127.0.0.1:9/new");
        QTest::newRow("http kept") << QStringLiteral("http://127.0.0.1:9/plain") << false
                                   << QStringLiteral("http://127.0.0.1:9/plain");
        QTest::newRow("https kept") << QStringLiteral("https://127.0.0.1:9/secure") << true
                                    << QStringLiteral("https://127.0.0.1:9/secure");
        QTest::newRow("scheme in capitals") << QStringLiteral("HTTPS://127.0.0.1:9/caps") << false
                                            << QStringLiteral("https://HTTPS://127.0.0.1:9/caps");
        QTest::newRow("blanks only") << QStringLiteral("   ") << true << QString();
        QTest::newRow("empty") << QString() << false << QString();
        QTest::newRow("already listed") << a << true << QString();
        QTest::newRow("listed, typed without its https://")
            << QStringLiteral("127.0.0.1:9/b") << false << QString();
    }

    void add_puts_https_in_front_only_without_a_scheme()
    {
        QFETCH(QString, typed);
        QFETCH(bool, by_enter);
        QFETCH(QString, added);

        // Paused, so that the new worker requests none of the odd addresses.
        click(*gui, "pause_button");
        const int worker = worker_number(*gui);
        const QStringList before{a, b, c};

        widget<QLineEdit>(*gui, "site_input")->setText(typed);
        if (by_enter)
            QTest::keyClick(widget<QLineEdit>(*gui, "site_input"), Qt::Key_Return);
        else
            QTest::mouseClick(widget<QPushButton>(*gui, "add_button"), Qt::LeftButton);

        if (added.isEmpty()) {
            QCOMPARE(view::urls(*gui), before);
            QCOMPARE(widget<QLineEdit>(*gui, "site_input")->text(), typed);
            QCOMPARE(stored_urls(), before);
            QVERIFY(worker_kept(*gui, worker));
            return;
        }

        const QStringList expected = before + QStringList{added};
        QCOMPARE(view::urls(*gui), expected);
        QVERIFY(view::ticked(*gui, added));
        QVERIFY(widget<QLineEdit>(*gui, "site_input")->text().isEmpty());
        QCOMPARE(stored_urls(), expected);
        QCOMPARE(stored_flags().value(added, false), true);
        QVERIFY(worker_replaced(*gui, worker));
        QCOMPARE(gui->session().monitor_worker()->urls, expected);
        QVERIFY(gui->session().monitor_worker()->paused); // started paused, sends nothing
    }

    void remove_drops_the_row_and_restarts()
    {
        const int worker = worker_number(*gui);
        QTest::mouseClick(remove_button(*gui, 1), Qt::LeftButton);

        QCOMPARE(view::urls(*gui), (QStringList{a, c}));
        QCOMPARE(stored_urls(), (QStringList{a, c}));
        // The removed site's flag goes with it.
        QCOMPARE(stored_flags(), (QHash<QString, bool>{{a, true}, {c, true}}));
        QVERIFY(worker_replaced(*gui, worker));
        QCOMPARE(gui->session().monitor_worker()->urls, (QStringList{a, c}));
    }

    void removing_every_site_leaves_an_empty_list_until_the_next_start()
    {
        for (int removed = 0; removed < 3; ++removed) {
            const int worker = worker_number(*gui);
            remove_button(*gui, 0)->click();
            QVERIFY(worker_replaced(*gui, worker));
        }
        QVERIFY(view::urls(*gui).isEmpty());
        QVERIFY(stored_urls().isEmpty());
        // The last worker has nothing to request: its result is empty.
        QTRY_COMPARE(widget<QLabel>(*gui, "status_label")->text(),
                     QStringLiteral("All sites available"));
        QCOMPARE(widget<QLabel>(*gui, "status_display")->text(),
                 QStringLiteral("ALL SITES AVAILABLE"));

        gui.reset();
        gui = std::make_unique<KorvaneGUI>();
        QCOMPARE(view::urls(*gui), korvane::build::default_websites());
        QCOMPARE(stored_urls(), korvane::build::default_websites());
    }

    void unchecking_stores_the_flag_and_restarts_without_a_rebuild()
    {
        int worker = worker_number(*gui);
        QLabel *dot = status_dot(*gui, 1);
        const QString look = dot->styleSheet();

        row_checkbox(*gui, 1)->click();
        QCOMPARE(stored_flags().value(b, true), false);
        QCOMPARE(status_dot(*gui, 1), dot); // the row was not rebuilt
        QCOMPARE(dot->styleSheet(), look);
        QVERIFY(worker_replaced(*gui, worker));
        QCOMPARE(gui->session().monitor_worker()->urls, (QStringList{a, c}));
        // The window took the flag: a result that still counts the site as
        // failing shows it switched off, not failing.
        deliver_result(*gui, {a, c}, {b});
        QCOMPARE(view::dot(*gui, b), view::Dot::yellow);
        QCOMPARE(widget<QLabel>(*gui, "status_display")->text(),
                 QStringLiteral("ALL SITES AVAILABLE"));

        // The next start shows it unchecked and does not request it.
        gui.reset();
        gui = std::make_unique<KorvaneGUI>();
        QVERIFY(!row_checkbox(*gui, 1)->isChecked());
        QCOMPARE(gui->session().monitor_worker()->urls, (QStringList{a, c}));

        worker = worker_number(*gui);
        row_checkbox(*gui, 1)->click();
        QCOMPARE(stored_flags().value(b, false), true);
        QVERIFY(worker_replaced(*gui, worker));
        QCOMPARE(gui->session().monitor_worker()->urls, (QStringList{a, b, c}));
    }

    void unchecking_while_paused_restarts_a_paused_worker()
    {
        click(*gui, "pause_button");
        const int worker = worker_number(*gui);
        row_checkbox(*gui, 0)->click();
        QCOMPARE(stored_flags().value(a, true), false);
        QVERIFY(worker_replaced(*gui, worker));
        QVERIFY(gui->session().monitor_worker()->paused);
        QCOMPARE(gui->session().monitor_worker()->urls, (QStringList{b, c}));
    }

    // A pasted address far longer than any line edit holds by default is
    // stored whole, as it was typed.
    void a_long_typed_address_is_stored_as_typed()
    {
        click(*gui, "pause_button");
        const QString typed = refused("long/") + QString(100 * 1024, QLatin1Char('x'));
        widget<QLineEdit>(*gui, "site_input")->insert(typed); // as a paste does
        QCOMPARE(widget<QLineEdit>(*gui, "site_input")->text().size(), typed.size());
        QTest::keyClick(widget<QLineEdit>(*gui, "site_input"), Qt::Key_Return);
        QCOMPARE(view::urls(*gui), (QStringList{a, b, c, typed}));
        QCOMPARE(stored_urls(), (QStringList{a, b, c, typed}));
    }

    // A 1 MB address: its label shows it shortened in the middle, the tooltip
    // shows it whole and the link opens it whole; the row is no wider than a
    // short one, so every REMOVE button stays in view.
    void a_long_address_is_shown_shortened_in_the_middle()
    {
        const QString url =
            refused("head/") + QString(1 << 20, QLatin1Char('y')) + QStringLiteral("/tail");
        gui.reset();
        seed_store({{a, true}, {url, false}});
        gui = open_quiet_window();
        QVERIFY(gui);
        gui->show();
        QVERIFY(QTest::qWaitForWindowExposed(gui.get()));

        QLabel *label = site_label(*gui, 1);
        QVERIFY(label);
        QVERIFY2(label->text().size() < 1000, qPrintable(QString::number(label->text().size())));
        QVERIFY(label->text().contains(refused("head/yyy")));
        QVERIFY(label->text().contains(QStringLiteral("yyy/tail")));
        QVERIFY(label->text().contains(QStringLiteral("\u2026")));
        QCOMPARE(QTextDocumentFragment::fromHtml(label->toolTip()).toPlainText(), url);
        QCOMPARE(item_text(*gui, 1), url);

        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        emit label->linkActivated(QStringLiteral("ignored"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(catcher.opened, QStringList{QUrl(url).toString()});

        QTest::qWait(50); // the layout follows the rows
        QListView *list = widget<QListView>(*gui, "website_list");
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        QCOMPARE(row_widget(*gui, 1)->width(), row_widget(*gui, 0)->width());
        for (int row = 0; row < 2; ++row) {
            QPushButton *button = remove_button(*gui, row);
            const QRect place(button->mapTo(list->viewport(), QPoint()), button->size());
            QVERIFY(list->viewport()->rect().contains(place));
        }
    }

    // An imported URL holding a line break, a tab and other controls: its row
    // is one line like any other, the controls drawn as visible symbols in
    // the label and the item; the store and the worker keep the URL as it
    // came.
    void a_url_with_control_characters_shows_on_one_line()
    {
        const QString url = refused("two\nlines\r\ttab\x7f") + QStringLiteral("\u2028end");
        const QString shown =
            refused("two") + QStringLiteral("\u240Alines\u240D\u2409tab\u2421\uFFFDend");
        gui.reset();
        seed_store({{a, true}, {url, true}});
        gui = open_quiet_window();
        QVERIFY(gui);
        gui->show();
        QVERIFY(QTest::qWaitForWindowExposed(gui.get()));

        QCOMPARE(view::urls(*gui), (QStringList{a, shown}));
        QLabel *label = site_label(*gui, 1);
        QVERIFY(label);
        QTextDocument document;
        document.setHtml(label->text());
        QCOMPARE(document.toPlainText(), shown);
        // One line: the symbols may come from a fallback font a little
        // taller than the label's own (Windows), a second line doubles it.
        const int one_line = site_label(*gui, 0)->sizeHint().height();
        QVERIFY2(label->sizeHint().height() < one_line * 3 / 2,
                 qPrintable(QStringLiteral("%1 px high, one line is %2")
                                .arg(label->sizeHint().height())
                                .arg(one_line)));
        QCOMPARE(row_widget(*gui, 1)->height(), row_widget(*gui, 0)->height());

        QCOMPARE(stored_urls(), (QStringList{a, url}));
        QVERIFY(gui->session().monitor_worker());
        QCOMPARE(gui->session().monitor_worker()->urls, (QStringList{a, url}));
    }

    // End to end: a site that answers turns green, one that refuses red.
    void rows_follow_a_real_sweep()
    {
        korvane::testing::TestHttpServer server;
        const QString up = server.url(QStringLiteral("/200"));
        const QString down = server.url(QStringLiteral("/503"));
        gui.reset();
        store::Settings settings = quiet_settings();
        settings.timeout_seconds = 2;
        seed_store({{up, true}, {down, true}, {refused("gone"), true}}, settings);
        gui = std::make_unique<KorvaneGUI>();

        QTRY_COMPARE(widget<QLabel>(*gui, "status_display")->text(),
                     QStringLiteral("2 SITE(S) UNAVAILABLE"));
        QCOMPARE(view::urls_with(*gui, view::Dot::green), QStringList{up});
        QCOMPARE(view::urls_with(*gui, view::Dot::red), (QStringList{down, refused("gone")}));
        QVERIFY(status_dot(*gui, 0)->styleSheet().contains(QLatin1String("#00AA00")));
        QVERIFY(status_dot(*gui, 1)->styleSheet().contains(QLatin1String("#FF0000")));
        QVERIFY(status_dot(*gui, 2)->styleSheet().contains(QLatin1String("#FF0000")));
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(),
                 QStringLiteral("2 site(s) unavailable"));
        // The list flasher, running on its own, reaches the failing rows.
        QTRY_VERIFY(!site_label(*gui, 1)->styleSheet().isEmpty());
        QVERIFY(site_label(*gui, 0)->styleSheet().isEmpty());
        gui.reset(); // before the server goes
    }
};

KORVANE_TEST_MAIN(TestUiSiteList)
#include "test_ui_site_list.moc"
