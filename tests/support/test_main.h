#pragma once

#include <QApplication>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace korvane::testing {

// Makes `home` the store home of this test program (and its HOME, for what it
// starts on a POSIX desktop); the test builds read the store's place from
// KORVANE_TEST_HOME, never from the user's profile.
void use_home(const QString &home);
// The same for a program the test starts.
void use_home(QProcessEnvironment &environment, const QString &home);

// Set up before the application object: a fresh home of the test's own, so
// no test ever touches a real store; the offscreen platform unless a display
// was asked for; no session bus but one the test starts; libcurl's global
// set-up before any thread exists.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    QString home() const;

private:
    std::unique_ptr<QTemporaryDir> home_;
};

} // namespace korvane::testing

#define KORVANE_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        korvane::testing::TestEnvironment environment;                                             \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
