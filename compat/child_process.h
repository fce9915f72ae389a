#pragma once

// A QProcess that runs a function in the child between fork and exec: Qt 5
// calls a virtual of QProcess for it, Qt 6 takes the function itself.

#include <QProcess>
#include <QtGlobal>

#include <functional>
#include <utility>

namespace korvane::compat {

class ModifiedProcess : public QProcess {
public:
#if QT_VERSION_MAJOR >= 6
    explicit ModifiedProcess(std::function<void()> in_child)
    {
#ifdef Q_OS_UNIX
        setChildProcessModifier(std::move(in_child));
#else
        Q_UNUSED(in_child);
#endif
    }
#else
    explicit ModifiedProcess(std::function<void()> in_child)
        : in_child_(std::move(in_child))
    {
    }

protected:
    void setupChildProcess() override
    {
        in_child_();
    }

private:
    std::function<void()> in_child_;
#endif
};

} // namespace korvane::compat
