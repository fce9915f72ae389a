/*
 * Edits the monitored sites and their enabled flags. Each edit changes the members first, then
 * saves, and restarts monitoring last; adding and removing update the rows in between, as these
 * are built from the members.
 */
#include "app/korvane_gui.h"

#include "ui/text_format.h"
#include "ui/window/site_rows.h"

#include <QLineEdit>
#include <QListWidget>

void KorvaneGUI::update_website_list()
{
    if (site_rows)
        site_rows->show_list();
}

void KorvaneGUI::add_website()
{
    const QString url = korvane::text::normalise_url(site_input->text());
    if (url.isEmpty() || websites.contains(url))
        return;

    websites.append(url);
    website_enabled.insert(url, true);
    save_websites();
    update_website_list();
    site_input->clear();
    restart_monitoring();
}

void KorvaneGUI::remove_website(QListWidgetItem *item)
{
    // Compared by address only: an item of an earlier rebuild is gone and
    // must not be looked into.
    int row = -1;
    for (int i = 0; i < website_list->count(); ++i) {
        if (website_list->item(i) == item) {
            row = i;
            break;
        }
    }
    if (row < 0 || row >= websites.size())
        return;

    // takeAt hands back the removed URL, so the list and the flags lose the same site. The row
    // serves as index because rows follow the order of websites.
    website_enabled.remove(websites.takeAt(row));
    save_websites();
    update_website_list();
    restart_monitoring();
}

void KorvaneGUI::toggle_website_enabled(const QString &site, int state)
{
    website_enabled.insert(site, state == Qt::Checked);
    save_websites();
    restart_monitoring();
}
