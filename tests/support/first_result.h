#pragma once

#include "gui/main_window.h"
#include "tests/support/window_widgets.h"

#include <QLabel>
#include <QTest>

namespace korvane::testing {

// True once the first worker's result has been handled: the status line no
// longer shows its first text. That worker then waits its interval.
inline bool wait_first_result(const KorvaneGUI &gui)
{
    return QTest::qWaitFor(
        [&] {
            return widget<QLabel>(gui, "status_label")->text() !=
                   QLatin1String("Monitoring active");
        },
        5000);
}

} // namespace korvane::testing
