// Runs the sweep on the URLs of its command line, one at a time, and prints
// "available <ms> <url>" or "unavailable <ms> <url>" for each.
//
//   korvane_fault_sweep [--trust CA.pem] TIMEOUT URL...
//
// With --trust it first moves into a mount namespace of its own in which the
// system's trusted authorities are replaced by CA.pem alone, so that the
// sweep's own certificate checks run against a server the test controls.
// Nothing outside this process sees the change. Exits 3 when the namespace
// cannot be made (not root, no namespaces here, or not Linux).

#include "monitor/site_check.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <curl/curl.h>

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char *trust_folder = "/etc/ssl/certs";

int trust_only(const QString &authority, QTemporaryDir &scratch)
{
    QFile source(authority);
    QFile bundle(scratch.filePath(QStringLiteral("ca-certificates.crt")));
    if (!source.open(QIODevice::ReadOnly) || !bundle.open(QIODevice::WriteOnly) ||
        bundle.write(source.readAll()) <= 0) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(authority));
        return 2;
    }
    bundle.close();
#ifdef _WIN32
    std::printf("no-namespace: mount namespaces are Linux only\n");
    return 3;
#else
    if (::unshare(CLONE_NEWNS) != 0) {
        std::printf("no-namespace unshare: %s\n", std::strerror(errno));
        return 3;
    }
    // Private first, so that the bind below stays in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(QFile::encodeName(scratch.path()).constData(), trust_folder, nullptr, MS_BIND,
                nullptr) != 0) {
        std::printf("no-namespace mount: %s\n", std::strerror(errno));
        return 3;
    }
    return 0;
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    QTemporaryDir scratch;
    if (args.value(0) == QLatin1String("--trust")) {
        if (!scratch.isValid())
            return 2;
        if (const int failed = trust_only(args.value(1), scratch))
            return failed;
        args = args.mid(2);
    }
    bool ok = false;
    const qint64 timeout = args.value(0).toLongLong(&ok);
    if (!ok) {
        std::fprintf(stderr, "usage: korvane_fault_sweep [--trust CA.pem] TIMEOUT URL...\n");
        return 2;
    }

    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (const QString &url : args.mid(1)) {
        QElapsedTimer clock;
        clock.start();
        const korvane::CheckResult result = korvane::check_sites({url}, timeout);
        std::printf("%s %lld %s\n", result.available.isEmpty() ? "unavailable" : "available",
                    static_cast<long long>(clock.elapsed()), url.toUtf8().constData());
        std::fflush(stdout);
    }
    curl_global_cleanup();
    return 0;
}
