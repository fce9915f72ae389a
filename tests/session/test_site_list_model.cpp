// The session's list as a list model, without any widget: its rows are the
// session's sites by place, each edit it is told of reaches a view as that
// edit (one row in or out, or a reset for another list), and a row the
// session no longer holds reads as empty.
#include "session/monitor_session.h"
#include "session/site_list_model.h"
#include "tests/support/import_file.h"
#include "tests/support/store_seeder.h"
#include "tests/support/test_main.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using korvane::MonitorSession;
using korvane::SiteListModel;
namespace store = korvane::store;

namespace {

const QStringList seeded{QStringLiteral("http://127.0.0.1:9/a"),
                         QStringLiteral("http://127.0.0.1:9/b\tc"),
                         QStringLiteral("http://127.0.0.1:9/d")};

// The shown text is made by the model's owner; here it marks the URL so
// that a row showing the bare URL fails.
QString marked(const QString &url)
{
    return QStringLiteral("<") + url + QStringLiteral(">");
}

QStringList texts(const SiteListModel &model)
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(model.data(model.index(row)).toString());
    return shown;
}

QStringList marked_sites(const MonitorSession &session)
{
    QStringList shown;
    for (const store::Site &site : session.sites())
        shown.append(marked(site.url));
    return shown;
}

} // namespace

class TestSiteListModel : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<MonitorSession> session;

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        const QString file = store::store_file(home->path());
        korvane::testing::seed_store_file(file, korvane::testing::enabled_sites(seeded),
                                          std::nullopt);
        session = std::make_unique<MonitorSession>(file, QStringList{});
    }
    void cleanup() { session.reset(); }

    void rows_are_the_sessions_sites()
    {
        SiteListModel model(*session, &marked);
        QCOMPARE(texts(model), marked_sites(*session));
        QCOMPARE(model.rowCount(), seeded.size());
        // A list has no children, and only the text is given.
        QCOMPARE(model.rowCount(model.index(0)), 0);
        QVERIFY(!model.data(model.index(0), Qt::DecorationRole).isValid());
        QVERIFY(!model.index(seeded.size()).isValid());
    }

    void edits_reach_the_view_as_they_were_made_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("row");
        QTest::newRow("a site added") << QStringLiteral("add") << 3;
        QTest::newRow("the first removed") << QStringLiteral("remove") << 0;
        QTest::newRow("one in the middle removed") << QStringLiteral("remove") << 1;
        QTest::newRow("the last removed") << QStringLiteral("remove") << 2;
        QTest::newRow("another list") << QStringLiteral("import") << -1;
    }

    void edits_reach_the_view_as_they_were_made()
    {
        QFETCH(QString, edit);
        QFETCH(int, row);
        SiteListModel model(*session, &marked);
        // Fails the test on any inconsistency a view would trip over.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &SiteListModel::rowsInserted);
        QSignalSpy removed(&model, &SiteListModel::rowsRemoved);
        QSignalSpy reset(&model, &SiteListModel::modelReset);
        const int list = session->list_number();

        if (edit == QLatin1String("add")) {
            QVERIFY(session->add_site(QStringLiteral("http://127.0.0.1:9/e")));
            model.take_added(row);
        } else if (edit == QLatin1String("remove")) {
            QVERIFY(session->remove_site(row));
            model.take_removed(row);
        } else {
            const QString file = home->filePath(QStringLiteral("other.json"));
            QVERIFY(korvane::testing::write_import_file(
                file, korvane::testing::enabled_sites({QStringLiteral("http://127.0.0.1:9/x"),
                                                       QStringLiteral("http://127.0.0.1:9/y")})));
            QVERIFY(session->import_file(file));
            QVERIFY(QTest::qWaitFor([&] { return !session->replacing(); }, 30000));
            model.take_list();
        }

        QCOMPARE(texts(model), marked_sites(*session));
        QCOMPARE(inserted.count(), edit == QLatin1String("add") ? 1 : 0);
        QCOMPARE(removed.count(), edit == QLatin1String("remove") ? 1 : 0);
        QCOMPARE(reset.count(), edit == QLatin1String("import") ? 1 : 0);
        for (const QSignalSpy *spy : {&inserted, &removed}) {
            if (!spy->isEmpty()) {
                QCOMPARE(spy->at(0).at(1).toInt(), row);
                QCOMPARE(spy->at(0).at(2).toInt(), row);
            }
        }
        // Only another list has another number: a view knows it without
        // comparing the sites.
        QCOMPARE(session->list_number() != list, edit == QLatin1String("import"));
    }

    // What a screen reader reads of a row: the URL and the state the
    // session holds at its place, read when asked, with nothing to be told.
    void rows_read_their_state()
    {
        SiteListModel model(*session, &marked);
        const auto reads = [&](int row) {
            return model.data(model.index(row), Qt::AccessibleTextRole).toString() + " | " +
                   model.data(model.index(row), Qt::AccessibleDescriptionRole).toString();
        };
        // Before a result has reached it, a row says only its URL.
        QCOMPARE(reads(0), marked(seeded.at(0)) + " | ");

        QVERIFY(session->set_enabled(2, false));
        session->take_result({{seeded.at(0)}, {seeded.at(1), seeded.at(2)}});
        QCOMPARE(reads(0), marked(seeded.at(0)) + ", available | available");
        QCOMPARE(reads(1), marked(seeded.at(1)) + ", unavailable | unavailable");
        QCOMPARE(reads(2), marked(seeded.at(2)) + ", disabled | disabled");

        // The next result reads at once, and the flag too.
        session->take_result({{seeded.at(1)}, {seeded.at(0)}});
        QVERIFY(session->set_enabled(2, true));
        QCOMPARE(reads(0), marked(seeded.at(0)) + ", unavailable | unavailable");
        QCOMPARE(reads(1), marked(seeded.at(1)) + ", available | available");
        QCOMPARE(reads(2), marked(seeded.at(2)) + " | ");
    }

    // Between the session's change and the model's being told, a view that
    // asks gets nothing for the row the session no longer holds.
    void a_row_the_session_no_longer_holds_reads_empty()
    {
        SiteListModel model(*session, &marked);
        const QModelIndex last = model.index(seeded.size() - 1);
        QVERIFY(session->remove_site(0));
        QCOMPARE(model.rowCount(), seeded.size());
        QVERIFY(!model.data(last).isValid());
        QCOMPARE(model.data(model.index(0)).toString(), marked(seeded.at(1)));
        model.take_removed(0);
        QCOMPARE(texts(model), marked_sites(*session));
    }
};

KORVANE_TEST_MAIN(TestSiteListModel)
#include "test_site_list_model.moc"
