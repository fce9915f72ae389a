#pragma once

#include "gui/main_window.h"
#include "monitor/korvane_thread.h"

#include <optional>

namespace korvane::testing {

// The number of the window's periodic worker under way (they count from 1),
// 0 when there is none: a new number is a new worker.
inline int worker_number(const KorvaneGUI &gui)
{
    const std::optional<korvane::MonitorWorker> worker = gui.session().monitor_worker();
    return worker ? worker->number : 0;
}

// The periodic worker objects that exist: an ended one is disposed of soon
// after.
inline int worker_objects(const KorvaneGUI &gui)
{
    return gui.findChildren<KorvaneThread *>().size();
}

} // namespace korvane::testing
