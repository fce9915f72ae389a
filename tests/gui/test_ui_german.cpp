// The window under a German locale: the program's own texts in German, the
// banner's count with its plural, and Qt's own standard buttons in German
// where Qt's German catalogue is installed.
#include "compat/translations_path.h"
#include "tests/gui/ui_fixture.h"
#include "tests/support/test_main.h"
#include "ui/translations.h"

#include <QFile>
#include <QMessageBox>

using namespace ui_test;

namespace {

// Takes the text by value because remove() edits in place. It drops every ampersand, so an
// expected text must not contain one.
QString without_mnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

// Unlike a suite with a window for each case, this one opens a single window for all of them, so a
// case must leave it open and its sites in place. The translations have to exist before the window
// and outlive it.
class TestUiGerman : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void texts_are_german_data();
    void texts_are_german();
    void banner_counts_in_german_data();
    void banner_counts_in_german();
    void standard_buttons_are_german();

private:
    // Declared before the window, so that even without cleanupTestCase() the members are destroyed
    // window first.
    std::unique_ptr<korvane::ui::Translations> german_;
    std::unique_ptr<KorvaneGUI> gui_;
};

void TestUiGerman::initTestCase()
{
    german_ =
        std::make_unique<korvane::ui::Translations>(QLocale(QLocale::German, QLocale::Germany));
    // A failed check here makes Qt Test skip all cases, so a catalogue that did not load is
    // reported once and not as a string of wrong texts.
    QVERIFY(german_->has_program());
    seed_store({{refused("a"), true}, {refused("b"), true}, {refused("c"), true}});
    gui_ = open_quiet_window();
    QVERIFY(gui_);
}

void TestUiGerman::cleanupTestCase()
{
    gui_.reset();
    german_.reset();
}

void TestUiGerman::texts_are_german_data()
{
    // The name given to the object in the window, by which the test looks it up. Plain literals in
    // the rows become QStrings read as UTF-8, so the umlauts need this source saved in that
    // encoding.
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");
    QTest::newRow("prompt") << "site_prompt"
                            << "NEUE WEBSITE ZUR ÜBERWACHUNG EINGEBEN:";
    QTest::newRow("list heading") << "list_heading"
                                  << "ÜBERWACHTE WEBSITES:";
    QTest::newRow("add") << "add_button"
                         << "+ HINZUFÜGEN";
    QTest::newRow("check now") << "check_now_button"
                               << "\U0001F50D JETZT PRÜFEN";
    QTest::newRow("apply") << "apply_button"
                           << "EINSTELLUNGEN ÜBERNEHMEN";
    // The store is seeded with the sound off.
    QTest::newRow("sound") << "sound_button"
                           << "\U0001F507 TON AUS";
    QTest::newRow("reset command") << "reset_action"
                                   << "Datenbank zurücksetzen";
    // The product's name is the same in every language.
    QTest::newRow("title") << "title_label"
                           << "KORVANE";
}

void TestUiGerman::texts_are_german()
{
    QFETCH(QString, object);
    QFETCH(QString, text);
    // Searched as QObject because a menu action is not a widget. Labels, buttons and actions all
    // have a "text" property, so one path reads them all.
    QObject *found = gui_->findChild<QObject *>(object);
    QVERIFY2(found, qPrintable(object));
    const QString shown = found->property("text").toString();
    QCOMPARE(without_mnemonic(shown), text);
}

// One and three take different German forms, SEITE and SEITEN, and none has a sentence without a
// number.
void TestUiGerman::banner_counts_in_german_data()
{
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("status");
    QTest::newRow("none") << QStringList{} << "ALLE SEITEN ERREICHBAR"
                          << "Alle Seiten erreichbar";
    QTest::newRow("one") << QStringList{refused("a")} << "1 SEITE NICHT ERREICHBAR"
                         << "1 Seite nicht erreichbar";
    QTest::newRow("three") << QStringList{refused("a"), refused("b"), refused("c")}
                           << "3 SEITEN NICHT ERREICHBAR"
                           << "3 Seiten nicht erreichbar";
}

void TestUiGerman::banner_counts_in_german()
{
    QFETCH(QStringList, failing);
    QFETCH(QString, banner);
    QFETCH(QString, status);
    // Starts with all three sites and takes out the failing ones, so a site is in exactly one
    // list: with a failing, b and c are available.
    QStringList available{refused("a"), refused("b"), refused("c")};
    for (const QString &url : failing)
        available.removeAll(url);
    deliver_result(*gui_, available, failing);
    // The banner may follow a little later and is waited for; the status text is then compared
    // without a wait of its own.
    QTRY_COMPARE(widget<QLabel>(*gui_, "status_display")->text(), banner);
    QCOMPARE(widget<QLabel>(*gui_, "status_label")->text(), status);
}

// The reset's question is a Qt message box with Qt's own Yes and No.
void TestUiGerman::standard_buttons_are_german()
{
    // Skipped by what is installed, not by what was loaded: a catalogue
    // there but not loaded is the fault looked for.
    if (!QFile::exists(korvane::compat::qt_translations_path() + QStringLiteral("/qtbase_de.qm")))
        QSKIP("Qt's German catalogue is not installed");
    QVERIFY(german_->has_qt_own());
    QStringList buttons;
    QString title;
    // Declared after the strings that its handler fills, so it is destroyed before them and cannot
    // fire into dead variables if a check returns early.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        // Null while no modal window is open, and the cast gives null for one that is not a
        // message box; both mean trying again at the next timeout.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before the click, so that no further timeout collects the buttons twice.
        poll.stop();
        title = box->windowTitle();
        for (QAbstractButton *button : box->buttons())
            buttons.append(without_mnemonic(button->text()));
        // No closes the question without a reset, which leaves the shared window its sites.
        box->button(QMessageBox::No)->click();
    });
    // Must be running before the trigger: a modal box can hold up the caller in its own event
    // loop, where the timer still fires and answers it.
    poll.start(10);
    trigger(*gui_, "reset_action");
    QTRY_VERIFY(!buttons.isEmpty());
    QCOMPARE(title, QStringLiteral("Zurücksetzen bestätigen"));
    // The order of Yes and No depends on the platform's style, so the texts are sorted before
    // comparing.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")}));
}

KORVANE_TEST_MAIN(TestUiGerman)
#include "test_ui_german.moc"
