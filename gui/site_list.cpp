#include "gui/main_window.h"

#include "gui/site_rows.h"
#include "ui/text_format.h"

#include <QLineEdit>

void KorvaneGUI::update_website_list()
{
    if (site_rows)
        site_rows->show_list();
}

void KorvaneGUI::add_website()
{
    // The rows follow the session's site_added; the session restarts the
    // worker.
    if (!session_->add_site(korvane::text::normalise_url(site_input->text())))
        return;
    site_input->clear();
}

void KorvaneGUI::remove_website(int row)
{
    if (row < 0 || row >= int(session_->sites().size()))
        return;

    // The rows follow the session's site_removed; the session restarts the
    // worker.
    session_->remove_site(row);
}

void KorvaneGUI::toggle_website_enabled(const QString &site, int state)
{
    // Refused while an import or a reset runs: the box shows the flag again.
    if (!session_->set_enabled(session_->index_of(site), state == Qt::Checked) &&
        session_->replacing())
        update_website_list();
}
