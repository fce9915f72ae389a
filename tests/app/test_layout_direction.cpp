// The direction the program's windows take from the user's language: right
// to left for a language written so, even without a translation into it;
// otherwise what the toolkit chose (left to right, or -reverse's mirror).
#include "app/layout_direction.h"
#include "tests/support/test_main.h"

#include <QGuiApplication>
#include <QLocale>

class TestLayoutDirection : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void follows_the_language_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Qt::LayoutDirection>("chosen"); // by the toolkit
        QTest::addColumn<Qt::LayoutDirection>("expected");

        QTest::newRow("English") << "en_US" << Qt::LeftToRight << Qt::LeftToRight;
        QTest::newRow("German") << "de_DE" << Qt::LeftToRight << Qt::LeftToRight;
        QTest::newRow("Hebrew") << "he_IL" << Qt::LeftToRight << Qt::RightToLeft;
        QTest::newRow("Arabic") << "ar_EG" << Qt::LeftToRight << Qt::RightToLeft;
        QTest::newRow("Persian") << "fa_IR" << Qt::LeftToRight << Qt::RightToLeft;
        // -reverse on a left-to-right language stays mirrored.
        QTest::newRow("German, -reverse") << "de_DE" << Qt::RightToLeft << Qt::RightToLeft;
        QTest::newRow("Hebrew, -reverse") << "he_IL" << Qt::RightToLeft << Qt::RightToLeft;
    }

    void follows_the_language()
    {
        QFETCH(QString, language);
        QFETCH(Qt::LayoutDirection, chosen);
        QFETCH(Qt::LayoutDirection, expected);
        QLocale::setDefault(QLocale(language));
        QGuiApplication::setLayoutDirection(chosen);
        korvane::desktop::follow_language_direction();
        QCOMPARE(QGuiApplication::layoutDirection(), expected);
    }
};

KORVANE_TEST_MAIN(TestLayoutDirection)
#include "test_layout_direction.moc"
