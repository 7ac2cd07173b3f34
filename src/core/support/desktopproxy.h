#pragma once

#include <QList>
#include <QNetworkProxy>
#include <QProcessEnvironment>

#include <functional>

class QUrl;

/**
 * The proxy the desktop asks programs to use, for the "Autodetect" proxy setting: the
 * environment's https_proxy or all_proxy (either case, no_proxy honoured), otherwise what Qt's
 * system proxy query answers (on Debian through libproxy: the desktop's settings, a PAC script,
 * http_proxy). Only HTTP and SOCKS5 proxies are taken: both the API client and OpenVPN can use
 * them.
 */
class DesktopProxy
{
public:
    using SystemQuery = std::function<QList<QNetworkProxy>(const QNetworkProxyQuery&)>;

    // Without an environment only the system query is asked; start-up hands in the process's.
    explicit DesktopProxy(const QProcessEnvironment& environment = QProcessEnvironment(),
                          SystemQuery systemQuery = &QNetworkProxyFactory::systemProxyForQuery);

    // The proxy for a connection to target; NoProxy when the desktop has none.
    QNetworkProxy For(const QUrl& target) const;
    // A proxy variable's value: "http://user:password@host:port", "socks5://host:port" or
    // "host:port"; NoProxy for an empty host or another scheme.
    static QNetworkProxy FromUrl(const QString& text);

private:
    // The host is listed in no_proxy.
    bool IsExempt(const QString& host) const;

    QProcessEnvironment m_environment;
    SystemQuery m_systemQuery;
};
