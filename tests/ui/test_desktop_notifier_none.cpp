// The notifier where Qt has no D-Bus module (the Windows build): no service
// to post to, so each new notice is handed on for the tray icon's message,
// with the same summary and body a notification would carry.
#include "tests/support/test_main.h"
#include "ui/desktop_notifier.h"

#include <QSignalSpy>

namespace {
const QString a = QStringLiteral("http://127.0.0.1:9/a");
const QString b = QStringLiteral("http://127.0.0.1:9/<b>");
} // namespace

class TestDesktopNotifierNone : public QObject {
    Q_OBJECT

private slots:
    void new_failures_are_handed_on()
    {
        korvane::DesktopNotifier notifier;
        QSignalSpy handed(&notifier, &korvane::DesktopNotifier::post_elsewhere);

        notifier.update({a});
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed[0][0].toString(), QStringLiteral("1 site(s) unavailable"));
        QCOMPARE(handed[0][1].toString(), a);

        // The same failures, or fewer: nothing new to say.
        notifier.update({a});
        notifier.update({});
        QCOMPARE(handed.size(), 1);

        // The message is plain text: an address goes in as it is.
        notifier.update({a, b});
        QCOMPARE(handed.size(), 2);
        QCOMPARE(handed[1][0].toString(), QStringLiteral("2 site(s) unavailable"));
        QCOMPARE(handed[1][1].toString(), a + QLatin1Char('\n') + b);
    }
};

KORVANE_TEST_MAIN(TestDesktopNotifierNone)
#include "test_desktop_notifier_none.moc"
