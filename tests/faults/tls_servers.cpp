/*
 * Builds a throwaway certificate authority in a temporary folder, has it sign certificates, and
 * puts an `openssl s_server` process behind each certificate on a loopback port. start() drives
 * the sequence: authority files, authority certificate, signed certificates, self-signed
 * certificate, then serve() for each kind. The steps work through files in dir_, so a later one
 * needs what the earlier ones left there, and the first failure ends the run with its reason in
 * `error`. serve() fills servers_ and ports_; url() reads the ports, and the destructor ends the
 * processes.
 */
#include "tests/faults/tls_servers.h"

#include "tests/support/socket_compat.h"
#include "tests/support/test_http_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace korvane::faults {

namespace {

// Elliptic-curve keys: made in milliseconds, unlike RSA.
const QStringList new_key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

// What `openssl ca` needs to sign with chosen dates; the subject
// alternative name comes from each request.
const char *const authority_config = "[ca]\n"
                                     "default_ca = local\n"
                                     "[local]\n"
                                     "dir = .\n"
                                     "database = index.txt\n"
                                     "serial = serial\n"
                                     "new_certs_dir = issued\n"
                                     "certificate = ca.pem\n"
                                     "private_key = ca.key\n"
                                     "default_md = sha256\n"
                                     "policy = any\n"
                                     "copy_extensions = copy\n"
                                     "unique_subject = no\n"
                                     "[any]\n"
                                     "commonName = supplied\n";

// Connects and hangs up at once, without any TLS. The answer tells only that something listens on
// the port, not who, which is why serve() also looks at the process.
bool accepts(quint16 port)
{
    const int fd = testing::sock::connect_loopback(port);
    if (fd < 0)
        return false;
    testing::sock::close(fd);
    return true;
}

// The base name that ties a kind to its .key, .csr and .pem files: start() writes under it and
// serve() reads under it. "self-signed" must match the names spelled out in start().
QString file_name(TlsServers::Kind kind)
{
    switch (kind) {
    case TlsServers::Kind::valid:
        return QStringLiteral("valid");
    case TlsServers::Kind::self_signed:
        return QStringLiteral("self-signed");
    case TlsServers::Kind::expired:
        return QStringLiteral("expired");
    case TlsServers::Kind::wrong_host:
        return QStringLiteral("wrong-host");
    }
    return {};
}

} // namespace

// Members are destroyed after this body and in reverse order, so the processes have been ended
// before the temporary folder they work in is removed.
TlsServers::~TlsServers()
{
    for (auto &[kind, server] : servers_) {
        server->kill();
        server->waitForFinished(5000);
    }
}

// Runs one command to its end inside dir_, so the arguments can use bare names such as ca.pem. A
// command that cannot be started also makes waitForFinished() false, so a missing openssl is
// reported the same way as a refusal.
bool TlsServers::openssl(const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setWorkingDirectory(dir_->path());
    // openssl complains on standard error; merged, the complaint is part of what readAll() puts
    // into the message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2")
                     .arg(arguments.join(' '), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool TlsServers::start(QString *error)
{
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QDir dir(dir_->path());
    // `openssl ca` stores a copy of each certificate it signs here and does not make the folder
    // itself.
    QDir().mkpath(dir.filePath("issued"));
    QFile config(dir.filePath("ca.cnf"));
    QFile index(dir.filePath("index.txt"));
    QFile serial(dir.filePath("serial"));
    if (!config.open(QIODevice::WriteOnly) || !index.open(QIODevice::WriteOnly) ||
        !serial.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write the authority's files");
        return false;
    }
    config.write(authority_config);
    // The file is read as hexadecimal: the first signed certificate gets 1000, and `openssl ca`
    // then counts up for the next. index.txt stays empty, which is a valid database with nothing
    // issued yet.
    serial.write("1000\n");
    // Closing flushes the text; the openssl processes below read these files from disk.
    config.close();
    index.close();
    serial.close();

    // With -x509 the request signs itself, which gives the root. ca.key and ca.pem are the names
    // authority_config points at, so this has to come before any `openssl ca` call.
    if (!openssl(QStringList{"req", "-x509"} + new_key +
                     QStringList{"-subj", "/CN=Korvane Fault Test CA", "-addext",
                                 "basicConstraints=critical,CA:TRUE", "-addext",
                                 "keyUsage=critical,keyCertSign,cRLSign", "-days", "2", "-keyout",
                                 "ca.key", "-out", "ca.pem"},
                 error))
        return false;

    // name, common name, subject alternative name, validity
    struct Signed {
        Kind kind;
        const char *cn;
        // Travels in the request and reaches the certificate through copy_extensions in
        // authority_config.
        const char *san;
        QStringList dates;
    };
    // The expired certificate differs from the valid one only in its dates, which ended on 1
    // February 2020. The wrong-host one is in date, but names wrong.localhost while url() leads to
    // 127.0.0.1.
    const Signed issued[] = {
        {Kind::valid, "127.0.0.1", "IP:127.0.0.1", {"-days", "2"}},
        {Kind::expired,
         "127.0.0.1",
         "IP:127.0.0.1",
         {"-startdate", "20200101000000Z", "-enddate", "20200201000000Z"}},
        {Kind::wrong_host, "wrong.localhost", "DNS:wrong.localhost", {"-days", "2"}},
    };
    for (const Signed &s : issued) {
        const QString name = file_name(s.kind);
        if (!openssl(QStringList{"req"} + new_key +
                         QStringList{"-subj", QStringLiteral("/CN=%1").arg(s.cn), "-addext",
                                     QStringLiteral("subjectAltName=%1").arg(s.san), "-keyout",
                                     name + ".key", "-out", name + ".csr"},
                     error))
            return false;
        // -batch signs without asking for confirmation, which nobody would be there to give.
        if (!openssl(QStringList{"ca", "-batch", "-notext", "-config", "ca.cnf", "-in",
                                 name + ".csr", "-out", name + ".pem"} +
                         s.dates,
                     error))
            return false;
    }
    // Same name and address as the valid certificate, so the missing authority is the one thing
    // wrong with it.
    if (!openssl(QStringList{"req", "-x509"} + new_key +
                     QStringList{"-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                 "-days", "2", "-keyout", "self-signed.key", "-out",
                                 "self-signed.pem"},
                 error))
        return false;

    for (const Kind kind : {Kind::valid, Kind::self_signed, Kind::expired, Kind::wrong_host}) {
        if (!serve(kind, file_name(kind), error))
            return false;
    }
    return true;
}

// Makes up to five tries, each on a newly picked port. A server that listens moves into servers_;
// one that does not is killed before the next try.
bool TlsServers::serve(Kind kind, const QString &name, QString *error)
{
    // A port that was free a moment ago; a clash shows as a server that ends.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = korvane::testing::refused_port();
        auto server = std::make_unique<QProcess>();
        server->setWorkingDirectory(dir_->path());
        server->setProcessChannelMode(QProcess::MergedChannels);
        server->start(QStringLiteral("openssl"),
                      {"s_server", "-accept", QStringLiteral("127.0.0.1:%1").arg(port), "-cert",
                       name + ".pem", "-key", name + ".key", "-www", "-quiet"});
        if (!server->waitForStarted(5000)) {
            *error = QStringLiteral("openssl s_server does not start");
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        // Polls every 20 ms until the port accepts, for about ten seconds at most, and gives up
        // early once the process is no longer reported as running.
        while (!accepts(port) && server->state() == QProcess::Running && waited.elapsed() < 10000)
            QThread::msleep(20);
        // An open port alone could belong to another program that took it first, so our process
        // must be running as well.
        if (server->state() == QProcess::Running && accepts(port)) {
            servers_[kind] = std::move(server);
            ports_[kind] = port;
            return true;
        }
        server->kill();
        server->waitForFinished(2000);
    }
    *error = QStringLiteral("openssl s_server did not listen for %1").arg(name);
    return false;
}

QString TlsServers::url(Kind kind) const
{
    const auto it = ports_.find(kind);
    return QStringLiteral("https://127.0.0.1:%1/").arg(it == ports_.end() ? 9 : it->second);
}

// Empty until start() has made the folder; the file itself exists once the first openssl command
// has succeeded.
QString TlsServers::authority_file() const
{
    return dir_ ? QDir(dir_->path()).filePath(QStringLiteral("ca.pem")) : QString();
}

} // namespace korvane::faults
