/*
 * Only text that is_web_url accepts reaches the desktop; true means handed over, not opened.
 */
#include "ui/web_link.h"

#include "ui/text_format.h"

#include <QDesktopServices>
#include <QUrl>

namespace korvane::ui {

bool open_web_link(const QString &link)
{
    if (!text::is_web_url(link))
        return false;
    QDesktopServices::openUrl(QUrl(link));
    return true;
}

} // namespace korvane::ui
