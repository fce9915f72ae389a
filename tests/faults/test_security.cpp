// What the program lets out: a password typed into a URL stays in the list
// (it is the user's own text) but no message box, report or other host gets
// it.

#include "config/build_config.h"
#include "gui/main_window.h"
#include "gui/site_rows.h"
#include "monitor/site_check.h"
#include "storage/json_io.h"
#include "tests/faults/store_fixture.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_main.h"
#include "tests/support/window_view.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

using korvane::json_io::url_for_message;
using korvane::testing::DialogDriver;
using korvane::testing::Probe;
using korvane::testing::rows_of;
using korvane::testing::TestHttpServer;
using korvane::testing::trigger;

namespace {

const QString secret = QStringLiteral("s3cr3t-word");

} // namespace

class TestSecurity : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Each case on an empty home of its own.
        QDir(korvane::build::store_home()).removeRecursively();
        QDir().mkpath(korvane::build::store_home());
    }

    void password_is_masked_in_messages_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user and password") << "https://user:" + secret + "@example.invalid/"
                                           << "https://user:***@example.invalid/";
        QTest::newRow("with port, path and an @ in the query")
            << "http://u:" + secret + "@127.0.0.1:9/p?mail=a@b"
            << "http://u:***@127.0.0.1:9/p?mail=a@b";
        QTest::newRow("@ inside the password") << "https://u:pa@ss@host/"
                                               << "https://u:***@host/";
        QTest::newRow("/ inside the password") << "https://u:pa/ss@host/"
                                               << "https://u:***@host/";
        QTest::newRow("? inside the password") << "https://u:pa?ss@host/"
                                               << "https://u:***@host/";
        QTest::newRow("IPv6 host") << "http://u:" + secret + "@[::1]:9/"
                                   << "http://u:***@[::1]:9/";
        QTest::newRow("empty password") << "https://u:@host/"
                                        << "https://u:***@host/";
        QTest::newRow("no scheme") << "u:" + secret + "@host/x"
                                   << "u:***@host/x";
        // A port and an "@" in the path look like credentials: too much is
        // hidden, which is harmless.
        QTest::newRow("port and an @ in the path") << "http://[::1]:9/@x"
                                                   << "http://[::1]:***@x";
        QTest::newRow("upper-case scheme") << "HTTPS://u:" + secret + "@host/"
                                           << "HTTPS://u:***@host/";

        // Nothing to hide: left as it is.
        for (const char *plain :
             {"https://host/", "https://user@host/", "https://host/a:b@c", "https://host/?m=a:b@c",
              "http://[::1]:9/", "https://medium.example/@user", "", "not a url",
              "https://host:8080/"}) {
            QTest::newRow(plain) << QString::fromLatin1(plain) << QString::fromLatin1(plain);
        }
    }
    void password_is_masked_in_messages()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QCOMPARE(url_for_message(url), shown);
    }

    void import_file_with_a_repeated_address_hides_the_password()
    {
        const QString url = "http://u:" + secret + "@127.0.0.1:9/a";
        const QByteArray file = "{\"websites\": [{\"url\": \"" + url.toUtf8() +
                                "\", \"enabled\": true}, {\"url\": \"" + url.toUtf8() +
                                "\", \"enabled\": true}]}";
        try {
            korvane::json_io::parse_import(file);
            QFAIL("a file with a repeated address was taken");
        } catch (const korvane::json_io::ImportError &error) {
            const QString message = QString::fromUtf8(error.what());
            QCOMPARE(message,
                     QStringLiteral("the address http://u:***@127.0.0.1:9/a is listed twice"));
        }
    }

    // The store refuses an address the file lists once: the window's own
    // message for it must not show the password either. A store written by
    // hand makes addresses that differ only in case collide.
    void import_refused_by_the_store_hides_the_password()
    {
        const QString store = korvane::store::store_file(korvane::build::store_home());
        {
            Probe probe(store);
            QVERIFY(probe.exec(QString::fromLatin1(korvane::testing::hand_made_schema) +
                               "CREATE UNIQUE INDEX case_blind ON websites (lower(url));"
                               "INSERT INTO websites (url) VALUES ('http://127.0.0.1:9/kept');"));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("import.json");
        const QByteArray text = "{\"websites\": ["
                                "{\"url\": \"http://u:" +
                                secret.toUtf8() +
                                "@127.0.0.1:9/A\", \"enabled\": true},"
                                "{\"url\": \"http://u:" +
                                secret.toUtf8() +
                                "@127.0.0.1:9/a\", \"enabled\": true}"
                                "], \"settings\": {}}";
        QVERIFY(korvane::testing::write_file(path, text));

        KorvaneGUI gui;
        DialogDriver answers;
        answers.file = path;
        QVERIFY(korvane::testing::trigger_and_wait(gui, "import_action"));

        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(answers.boxes.first().title + QStringLiteral(": ") + answers.boxes.first().text,
                 QStringLiteral("Import Error: Failed to import database: the address "
                                "http://u:***@127.0.0.1:9/a is listed twice"));
        // Nothing was taken: the window and the store keep the one site.
        QCOMPARE(korvane::testing::view::urls(gui), QStringList{"http://127.0.0.1:9/kept"});
        QCOMPARE(Probe(store).urls(), QStringList{"http://127.0.0.1:9/kept"});
    }

    // Shown in the list as typed; the program's output never holds it.
    void password_stays_out_of_the_output()
    {
        korvane::faults::Home home;
        QVERIFY(home.valid());
        const QString url = "http://u:" + secret + "@127.0.0.1:9/with-password";
        {
            korvane::store::Database db = korvane::store::open_store(home.file());
            korvane::store::in_transaction(
                db.get(), [&] { korvane::store::insert_website(db.get(), url, true); });
        }
        home.hand_over();

        QProcess program;
        korvane::faults::start_as_user(program, home, QStringLiteral(KORVANE_TEST_APP));
        QVERIFY(program.waitForStarted(5000));
        // A few sweeps of the refused address, then the program is ended.
        QVERIFY(!program.waitForFinished(1500));
#ifdef Q_OS_WIN
        // terminate() there asks the windows to close, and offscreen there are none.
        program.kill();
#else
        program.terminate();
#endif
        QVERIFY(program.waitForFinished(5000));
        const QByteArray output = program.readAllStandardOutput() + program.readAllStandardError();
        QVERIFY2(!output.contains(secret.toUtf8()), output.constData());

        // The same store in a window of this process: the row shows the URL as typed.
        const QString own_home = korvane::build::store_home();
        korvane::testing::use_home(home.path());
        KorvaneGUI gui;
        korvane::testing::use_home(own_home);
        QCOMPARE(korvane::testing::view::urls(gui), QStringList{url});
        QWidget *row = rows_of(gui).widget(0);
        QLabel *label = row ? row->findChild<QLabel *>(QStringLiteral("site_label")) : nullptr;
        QVERIFY(label);
        QVERIFY(label->text().contains(url.toHtmlEscaped()));
    }

    // A redirect to another server carries no credentials there; the site
    // they were typed for gets them, as the user asked.
    void credentials_do_not_follow_a_redirect_elsewhere_data()
    {
        QTest::addColumn<bool>("scheme_relative");
        QTest::newRow("absolute Location") << false;
        QTest::newRow("Location without scheme") << true;
    }
    void credentials_do_not_follow_a_redirect_elsewhere()
    {
        QFETCH(bool, scheme_relative);
        TestHttpServer typed_for;
        TestHttpServer elsewhere;
        QString target = elsewhere.url("/200");
        if (scheme_relative)
            target.remove(0, int(qstrlen("http:")));
        const QString url = QStringLiteral("http://u:%1@127.0.0.1:%2/redirect?to=%3")
                                .arg(secret)
                                .arg(typed_for.port())
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(target)));
        QCOMPARE(korvane::check_sites({url}, 2).available, QStringList{url});

        const auto has_authorization = [](const QStringList &head) {
            for (const QString &line : head) {
                if (line.startsWith(QLatin1String("authorization:"), Qt::CaseInsensitive))
                    return true;
            }
            return false;
        };
        QCOMPARE(typed_for.request_heads().size(), 1);
        QVERIFY(has_authorization(typed_for.request_heads().first()));
        QCOMPARE(elsewhere.request_heads().size(), 1);
        QVERIFY(!has_authorization(elsewhere.request_heads().first()));
    }
};

KORVANE_TEST_MAIN(TestSecurity)
#include "test_security.moc"
