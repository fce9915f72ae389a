#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace korvane::faults {

// TLS servers on 127.0.0.1 (openssl s_server answering 200 to any GET), each
// with a certificate made at start by the openssl command: one signed by a
// certificate authority of the test's own, one self-signed, one from that
// authority that expired in 2020, and one from it for another host name.
// Only the first would pass verification, and only where the test's
// authority is trusted.
class TlsServers {
public:
    enum class Kind { valid, self_signed, expired, wrong_host };

    TlsServers() = default;
    ~TlsServers();
    TlsServers(const TlsServers &) = delete;
    TlsServers &operator=(const TlsServers &) = delete;

    // Makes the certificates and starts the servers; false with `error` set
    // when openssl is missing or refuses.
    bool start(QString *error);

    QString url(Kind kind) const;
    // The test authority's certificate (PEM).
    QString authority_file() const;

private:
    bool openssl(const QStringList &arguments, QString *error);
    bool serve(Kind kind, const QString &name, QString *error);

    std::unique_ptr<QTemporaryDir> dir_;
    std::map<Kind, std::unique_ptr<QProcess>> servers_;
    std::map<Kind, quint16> ports_;
};

} // namespace korvane::faults
