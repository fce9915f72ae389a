#pragma once

#include "compat/child_process.h"

#ifdef Q_OS_LINUX
#include <csignal>

#include <sys/prctl.h>
#endif

namespace korvane::testing {

// A server the test starts that ends with the test: one that crashes leaves
// no daemon behind, and none that holds ctest's output pipe open.
class ChildProcess : public compat::ModifiedProcess {
public:
    ChildProcess()
        : ModifiedProcess([] {
#ifdef Q_OS_LINUX
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
        })
    {
    }
};

} // namespace korvane::testing
