/*
 * Gives a test program a throwaway home, named in environment variables that its own code and the
 * programs it starts can read, and holds libcurl's global set-up for as long as the
 * TestEnvironment object lives.
 */
#include "tests/support/test_main.h"

#include <QFile>

#include <curl/curl.h>

#include <cstdlib>

namespace korvane::testing {

void use_home(const QString &home)
{
    qputenv("HOME", QFile::encodeName(home));
    qputenv("KORVANE_TEST_HOME", home.toLocal8Bit());
}

void use_home(QProcessEnvironment &environment, const QString &home)
{
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("KORVANE_TEST_HOME"), home);
}

TestEnvironment::TestEnvironment()
    : home_(std::make_unique<QTemporaryDir>())
{
    if (!home_->isValid())
        qFatal("cannot create a temporary HOME");
    use_home(home_->path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test posts to the desktop's own notification service: a session
    // bus is one a test starts itself.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvane-test-bus");
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

TestEnvironment::~TestEnvironment()
{
    // This body runs before home_ is destroyed, so libcurl is shut down first and the temporary
    // folder is removed after it.
    curl_global_cleanup();
}

QString TestEnvironment::home() const
{
    return home_->path();
}

} // namespace korvane::testing
