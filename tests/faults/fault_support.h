#pragma once

// Figures the fault tests record: memory and threads of this process, CPU
// time, and one row per fault for the matrix.
//
// Every row is printed, and appended to the file named by
// KORVANE_FAULT_REPORT when that is set (tools/fault_matrix.sh collects them).

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
// clang-format off
#include <winsock2.h> // before windows.h, for the files that use sockets too
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
// clang-format on
#include "tests/support/process_cpu.h"
#else
#include <sys/resource.h>
#endif

namespace korvane::faults {

// Sanitizers and valgrind change what memory and time figures mean: the
// figures are still printed, but only generous time bounds are checked.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitizer_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
constexpr bool sanitizer_build = true;
#else
constexpr bool sanitizer_build = false;
#endif
#else
constexpr bool sanitizer_build = false;
#endif

inline bool under_valgrind()
{
#ifdef Q_OS_WIN
    return false;
#endif
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("vgpreload");
}

// Whether resident memory stands for what the program itself keeps. Not on
// Windows: its peak working set cannot be started anew, and under Wine the
// working set is Wine's as much as the program's.
inline bool memory_is_measurable()
{
#ifdef Q_OS_WIN
    return false;
#else
    return !sanitizer_build && !under_valgrind();
#endif
}

// How much longer everything takes than in a plain build.
inline int slowdown()
{
    if (under_valgrind())
        return 20;
    return sanitizer_build ? 3 : 1;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when unknown.
inline qint64 status_kb(const char *field)
{
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    const SIZE_T bytes =
        qstrcmp(field, "VmHWM") == 0 ? counters.PeakWorkingSetSize : counters.WorkingSetSize;
    return qint64(bytes / 1024);
#endif
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

inline qint64 rss_kb()
{
    return status_kb("VmRSS");
}

// Starts a new peak: VmHWM reads the current RSS afterwards.
inline void reset_peak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

inline qint64 peak_kb()
{
    return status_kb("VmHWM");
}

// Threads of this process, the main one included.
inline int task_count()
{
#ifdef Q_OS_WIN
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++count;
    }
    CloseHandle(snapshot);
    return count;
#endif
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

// User and system time of the whole process so far.
inline double cpu_seconds()
{
#ifdef Q_OS_WIN
    return korvane::testing::process_cpu_seconds();
#else
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#endif
}

inline QString signed_mb(qint64 kb)
{
    return QStringLiteral("%1%2 MB").arg(kb < 0 ? "" : "+").arg(double(kb) / 1024.0, 0, 'f', 1);
}

inline QString millis(qint64 ms)
{
    return QStringLiteral("%1 ms").arg(ms);
}

// The memory a step took: what stayed, and how high it went meanwhile.
struct MemoryWatch {
    qint64 before = 0;
    MemoryWatch()
    {
        reset_peak();
        before = rss_kb();
    }
    qint64 grown_kb() const { return rss_kb() - before; }
    qint64 peak_grown_kb() const { return peak_kb() - before; }
    QString text() const
    {
        return QStringLiteral("RSS %1, peak %2")
            .arg(signed_mb(grown_kb()), signed_mb(peak_grown_kb()));
    }
};

// An integer from the environment, for the larger runs of the matrix script.
inline qint64 env_number(const char *name, qint64 fallback)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

// One line of the matrix: group, fault, behaviour, lost, time, memory.
inline void report(const QString &group, const QString &fault, const QString &behaviour,
                   const QString &lost, const QString &time, const QString &memory)
{
    QStringList fields{group, fault, behaviour, lost, time, memory};
    for (QString &field : fields)
        field.replace(QLatin1Char('\t'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line = fields.join(QLatin1Char('\t'));
    qInfo("FAULT\t%s", qPrintable(line));
    const QString path = qEnvironmentVariable("KORVANE_FAULT_REPORT");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

} // namespace korvane::faults
