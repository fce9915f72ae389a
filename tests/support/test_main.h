#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace korvane::testing {

// Set up before the application object: a fresh HOME of the test's own, so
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
