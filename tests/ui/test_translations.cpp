// Which catalogue a locale gets: German for German locales whatever the
// country, English (no catalogue, and no complaint) for every other, and
// English again once the translations are gone.
#include "tests/support/test_main.h"
#include "ui/text_format.h"
#include "ui/translations.h"

#include <QtTest>

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void locale_picks_catalogue_data();
    void locale_picks_catalogue();
};

void TestTranslations::locale_picks_catalogue_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("german");
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << true;
    QTest::newRow("de_AT") << QLocale(QLocale::German, QLocale::Austria) << true;
    QTest::newRow("de_CH") << QLocale(QLocale::German, QLocale::Switzerland) << true;
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << false;
    // What the system gives when no LANG is set.
    QTest::newRow("C") << QLocale::c() << false;
    QTest::newRow("fr_FR, no catalogue") << QLocale(QLocale::French, QLocale::France) << false;
#ifndef Q_OS_WIN
    // The test runs with LANG=de_DE.UTF-8: the system's locale is German.
    // (Windows takes the user's locale from its own settings, not LANG.)
    QTest::newRow("system") << QLocale::system() << true;
#endif
}

void TestTranslations::locale_picks_catalogue()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, german);
    const QString english = korvane::text::banner_text(3);
    QCOMPARE(english, QStringLiteral("3 SITE(S) UNAVAILABLE"));
    {
        const korvane::ui::Translations translations(locale);
        QCOMPARE(translations.has_program(), german);
        QCOMPARE(korvane::text::banner_text(3),
                 german ? QStringLiteral("3 SEITEN NICHT ERREICHBAR") : english);
        QCOMPARE(korvane::text::countdown_text(61), german
                                                        ? QStringLiteral("Nächste Prüfung: 01:01")
                                                        : QStringLiteral("Next check: 01:01"));
    }
    QCOMPARE(korvane::text::banner_text(3), english);
}

KORVANE_TEST_MAIN(TestTranslations)
#include "test_translations.moc"
