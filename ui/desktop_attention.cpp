#include "ui/desktop_attention.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

namespace korvane::attention {

Notice next_notice(const QStringList &before, const QStringList &now)
{
    if (now.isEmpty())
        return Notice::close;
    // Results of one list name their sites in list order: walked together,
    // when every URL of `now` is met in `before`, no set of them is needed.
    int at = 0;
    const QString *unmet = nullptr;
    for (const QString &url : now) {
        while (at < before.size() && before[at] != url)
            ++at;
        if (at == before.size()) {
            unmet = &url;
            break;
        }
        ++at;
    }
    if (!unmet)
        return Notice::keep;
    // Most often the URL the walk stopped at is not in `before` at all: a
    // site has joined the failures, told without a set of them. Only
    // results of lists in another order need one.
    if (!before.contains(*unmet))
        return Notice::post;
    const QSet<QString> known(before.cbegin(), before.cend());
    for (const QString &url : now)
        if (!known.contains(url))
            return Notice::post;
    return Notice::keep;
}

QString notice_summary(int failing)
{
    return QCoreApplication::translate("korvane::attention", "%n site(s) unavailable", nullptr,
                                       failing);
}

QString notice_body(const QStringList &failing, bool markup)
{
    QStringList lines;
    for (const QString &url : failing.mid(0, listed_sites))
        lines.append(markup ? url.toHtmlEscaped() : url);
    if (failing.size() > listed_sites)
        lines.append(QCoreApplication::translate("korvane::attention", "and %1 more")
                         .arg(failing.size() - listed_sites));
    return lines.join(QLatin1Char('\n'));
}

bool bus_address_may_work(const QString &address)
{
    const QString prefix = QStringLiteral("unix:path=");
    // Several addresses or extra keys are not one plain path, so they pass unchecked.
    if (!address.startsWith(prefix) || address.contains(QLatin1Char(';')) ||
        address.contains(QLatin1Char(',')))
        return true;
    return QFileInfo::exists(address.mid(prefix.size()));
}

} // namespace korvane::attention
