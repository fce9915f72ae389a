// The program started as a process on stores it cannot use: it must end with
// a clear report and leave the file exactly as it was.
#include "config/build_config.h"
#include "storage/store.h"
#include "tests/support/store_probe.h"
#include "tests/support/store_seeder.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <sqlite3.h>

#include <memory>

namespace {

QByteArray read_all(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void write_all(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A real store with a few rows, cut short: the tables it names are gone.
QByteArray truncated_store(const QString &scratch)
{
    const QString path = scratch + QStringLiteral("/whole.db");
    {
        korvane::store::Database db = korvane::store::open_store(path);
        korvane::store::in_transaction(db.get(), [&] {
            for (int i = 0; i < 200; ++i)
                korvane::store::insert_website(
                    db.get(), QStringLiteral("http://127.0.0.1:9/site-%1").arg(i), true);
            korvane::store::write_settings(db.get(), korvane::store::Settings{});
        });
    }
    QByteArray bytes = read_all(path);
    bytes.truncate(bytes.size() / 3);
    return bytes;
}

// The program's own lines on standard error (Qt may add notes of its own,
// such as a missing XDG_RUNTIME_DIR).
QStringList program_report(QProcess &program)
{
    QStringList lines;
    const QString all = QString::fromLocal8Bit(program.readAllStandardError());
    for (const QString &line : all.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("korvane: ")))
            lines.append(line);
    }
    return lines;
}

QByteArray checksum(const QString &path)
{
    return QCryptographicHash::hash(read_all(path), QCryptographicHash::Sha256);
}

// Runs SQL on the store with a connection of the test's own.
bool exec_sql(const QString &file, const char *sql)
{
    korvane::testing::Probe probe(file, 5000);
    return probe.ok() && probe.exec(QString::fromUtf8(sql));
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    QString home;

private slots:
    void init()
    {
        home = korvane::build::store_home() + QStringLiteral("/case");
        QDir(home).removeRecursively();
        QVERIFY(QDir().mkpath(home));
    }

    // The program on `home`, with a runtime folder of the case's own.
    std::unique_ptr<QProcess> start_program()
    {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        korvane::testing::use_home(env, home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program->setProcessEnvironment(env);
        program->start(QStringLiteral(KORVANE_TEST_APP), QStringList());
        return program;
    }

    // A second start on the store the running copy owns: it must end at
    // once with 0 (after the first copy has answered its request).
    static bool handed_over(QProcess &second)
    {
        if (!second.waitForFinished(20000)) {
            qWarning("the second copy went on running");
            return false;
        }
        if (second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0)
            return true;
        qWarning("the second copy ended with %d: %s", second.exitCode(),
                 second.readAllStandardError().constData());
        return false;
    }

    // The program links no libcurl: its first sweep loads it, and reaches
    // every enabled site at once.
    void first_sweep_reaches_the_sites()
    {
        korvane::testing::TestHttpServer server;
        const QString ok = server.url(QStringLiteral("/200"));
        const QString missing = server.url(QStringLiteral("/404"));
        korvane::testing::seed_store_file(korvane::store::store_file(home),
                                          {{ok, true}, {missing, true}},
                                          korvane::store::Settings{});
        auto program = start_program();
        QVERIFY(program->waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 2, 15000);
        QCOMPARE(server.requests(), (QStringList{QStringLiteral("/200"), QStringLiteral("/404")}));
        QCOMPARE(program->state(), QProcess::Running);
        program->kill();
        program->waitForFinished(5000);
    }

    void second_copy_hands_over_to_the_first()
    {
        QVERIFY(QDir().mkpath(home + QStringLiteral("/runtime")));
        QVERIFY(QFile::setPermissions(home + QStringLiteral("/runtime"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString file = korvane::store::store_file(home);
        auto first = start_program();
        QVERIFY(first->waitForStarted(5000));
        // The lock names its holder's process on its first line.
        QTRY_COMPARE_WITH_TIMEOUT(
            read_all(file + QStringLiteral(".lock")).split('\n').value(0).toLongLong(),
            first->processId(), 10000);
        // Up once a second copy has been answered.
        auto probe = start_program();
        QVERIFY(handed_over(*probe));
        QCOMPARE(first->state(), QProcess::Running);

        // A copy that opened the store now would fill the emptied list again.
        QVERIFY(exec_sql(file, "DELETE FROM websites"));
        const QByteArray before = checksum(file);
        auto second = start_program();
        QVERIFY(handed_over(*second));
        QCOMPARE(checksum(file), before);
        QCOMPARE(first->state(), QProcess::Running);

        // A copy killed outright leaves its lock and its socket behind: the
        // next start takes both over and owns the store.
        first->kill(); // SIGKILL on POSIX, TerminateProcess on Windows
        QVERIFY(first->waitForFinished(5000));
        auto third = start_program();
        QVERIFY(third->waitForStarted(5000));
        QVERIFY2(!third->waitForFinished(3000), qPrintable(third->readAllStandardError()));
        auto fourth = start_program();
        QVERIFY(handed_over(*fourth));
        QCOMPARE(third->state(), QProcess::Running);
        // Only the owner refilled the list.
        QVERIFY(checksum(file) != before);
        third->kill();
        third->waitForFinished(5000);
    }

    void refuses_a_store_it_cannot_use_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text file") << QByteArray("these are my notes, not a database\n");
        QTest::newRow("random bytes") << QByteArray(8192, '\x5a');
        QTest::newRow("truncated store") << truncated_store(korvane::build::store_home());
    }
    void refuses_a_store_it_cannot_use()
    {
        QFETCH(QByteArray, content);
        const QString folder = home + QStringLiteral("/.korvane");
        const QString file = folder + QStringLiteral("/monitor.db");
        QVERIFY(QDir().mkpath(folder));
        write_all(file, content);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        korvane::testing::use_home(env, home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(KORVANE_TEST_APP), QStringList());
        QVERIFY(program.waitForFinished(20000));

        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY(program.exitCode() != 0);
        const QStringList report = program_report(program);
        QCOMPARE(report.size(), 1);
        QVERIFY2(report.first().contains(QDir::toNativeSeparators(file)),
                 qPrintable(report.first()));
        QCOMPARE(read_all(file), content);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("monitor.db")});
    }

    void ends_when_the_folder_cannot_be_made()
    {
        // Where the store folder should be, there is a file.
        const QString blocker = home + QStringLiteral("/.korvane");
        write_all(blocker, "in the way");

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        korvane::testing::use_home(env, home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(KORVANE_TEST_APP), QStringList());
        QVERIFY(program.waitForFinished(20000));

        QVERIFY(program.exitCode() != 0);
        const QStringList report = program_report(program);
        QCOMPARE(report.size(), 1);
        QVERIFY2(report.first().contains(QDir::toNativeSeparators(blocker)),
                 qPrintable(report.first()));
        QCOMPARE(read_all(blocker), QByteArray("in the way"));
    }
};

KORVANE_TEST_MAIN(TestStartup)
#include "test_startup.moc"
