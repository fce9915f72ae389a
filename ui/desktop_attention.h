#pragma once

#include <QString>
#include <QStringList>

// When and what the desktop is told about failing sites, without any widget
// or bus: the window and the notifier only carry it out.
namespace korvane::attention {

// Sites named in a notification's body; the rest are counted.
constexpr int listed_sites = 5;

enum class Notice {
    keep,  // leave the notification as it is
    post,  // post one, replacing the one on show
    close, // take the one on show away
};

// What a result asks of the notification, given the failing sites of the
// result before: a new one when failures first appear or a site joins them,
// none for the same failures or fewer, away when none fail.
Notice next_notice(const QStringList &before, const QStringList &now);

// "N site(s) unavailable".
QString notice_summary(int failing);

// The first few failing sites, one a line, and how many more there are. With
// `markup` (the service reads the body as markup) the URLs are escaped, so
// an address is never drawn as markup.
QString notice_body(const QStringList &failing, bool markup);

// Whether a session bus address may lead to a bus: false only for an address
// that is a single unix socket path not there (a session long gone, or none
// at all), so that nothing of D-Bus is started for it. An empty address
// leaves the finding to D-Bus's own defaults.
bool bus_address_may_work(const QString &address);

} // namespace korvane::attention
