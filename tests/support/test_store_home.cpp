// The test programs keep every store in a folder of their own: not in HOME,
// which Windows ignores, and never in the user's profile.
#include "config/build_config.h"
#include "gui/main_window.h"
#include "storage/store.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

class TestStoreHome : public QObject {
    Q_OBJECT

private slots:
    void the_window_opens_the_store_in_the_test_home()
    {
        QTemporaryDir own;
        QTemporaryDir profile;
        QVERIFY(own.isValid() && profile.isValid());
        korvane::testing::use_home(own.path());
        // HOME now names another folder, as the user's profile would.
        qputenv("HOME", QFile::encodeName(profile.path()));
        {
            KorvaneGUI gui;
            QCOMPARE(gui.session().store_path(), korvane::store::store_file(own.path()));
        }
        QVERIFY(QFileInfo::exists(korvane::store::store_file(own.path())));
        QVERIFY(!QFileInfo::exists(profile.filePath(QStringLiteral(".korvane"))));
    }

    void without_a_test_home_the_folder_fixed_at_build_time()
    {
        const QByteArray own = qgetenv("KORVANE_TEST_HOME");
        qunsetenv("KORVANE_TEST_HOME");
        const QString home = korvane::build::store_home();
        qputenv("KORVANE_TEST_HOME", own);
        QCOMPARE(home, QStringLiteral(KORVANE_TEST_STORE_HOME));
        QVERIFY(QDir(home) != QDir(QDir::homePath()));
    }
};

KORVANE_TEST_MAIN(TestStoreHome)
#include "test_store_home.moc"
