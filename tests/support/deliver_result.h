#pragma once

#include "gui/main_window.h"

#include <QStringList>

namespace korvane::testing {

// Hands a result to the window's session as a worker does: the session keeps
// it and the window shows it from the session's result_arrived.
inline void deliver_result(KorvaneGUI &gui, const QStringList &available,
                           const QStringList &unavailable)
{
    gui.session().take_result({available, unavailable});
}

} // namespace korvane::testing
