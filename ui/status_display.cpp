#include "app/korvane_gui.h"

#include "ui/link_focus.h"
#include "ui/looks.h"
#include "ui/text_format.h"
#include "ui/tone.h"

#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <utility>

namespace {

// The site label's link with the given colour. The link carries a colour of
// its own, which a style sheet on the label cannot override, so the flasher
// changes it here as well.
QString coloured_site_label(const QString &url, const QString &colour)
{
    QString html = korvane::text::site_label_html(url);
    // The escaped URL holds no raw quote, so the first match is the link's own
    // style attribute, never part of the address.
    const QString blue = QStringLiteral("\" style=\"color:#000099;");
    const int at = html.indexOf(blue);
    if (at >= 0)
        html.replace(at, blue.size(), QStringLiteral("\" style=\"color:%1;").arg(colour));
    return html;
}

QString red_flash()
{
    return QStringLiteral("color: #FF0000; text-decoration: none;");
}

QString blue_flash()
{
    return QStringLiteral("color: #000099; text-decoration: none;");
}

// The rows whose place meets the list's viewport, first and last; every row
// while the list is not on screen, so that it is right when it is shown.
std::pair<int, int> rows_in_view(const QListWidget *list, int rows)
{
    if (!list->isVisible())
        return {0, rows - 1};
    const QRect view = list->viewport()->rect();
    const QAbstractItemModel *model = list->model();
    auto place = [&](int row) { return list->visualRect(model->index(row, 0)); };
    // The rows run from top to bottom: the first one reaching into the view.
    int first = 0;
    int after = rows;
    while (first < after) {
        const int middle = first + (after - first) / 2;
        if (place(middle).bottom() < view.top())
            first = middle + 1;
        else
            after = middle;
    }
    int last = first - 1;
    while (last + 1 < rows && place(last + 1).top() <= view.bottom())
        ++last;
    return {first, last};
}

} // namespace

void KorvaneGUI::update_status(const QStringList &available, const QStringList &unavailable)
{
    available_sites = available;
    unavailable_sites = unavailable;

    int failing = 0;
    for (const QString &url : unavailable) {
        if (website_enabled.value(url, true))
            ++failing;
    }

    if (failing == 0) {
        status_display->setText(QStringLiteral("ALL SITES AVAILABLE"));
        status_display->setStyleSheet(korvane::looks::banner_green());
        if (alert_flash_timer)
            alert_flash_timer->stop();
        status_label->setText(QStringLiteral("All sites available"));
    } else {
        status_display->setText(QString::number(failing) + QStringLiteral(" SITE(S) UNAVAILABLE"));
        status_display->setStyleSheet(korvane::looks::banner_pink());
        status_label->setText(QString::number(failing) + QStringLiteral(" site(s) unavailable"));
        alert_flash_count = 0;
        if (alert_flash_timer)
            alert_flash_timer->start(500);
        if (sound_enabled)
            play_alert_sound();
    }

    status_display->setAccessibleDescription(status_display->text());
    ask_for_attention(unavailable);
    update_website_list();
    countdown_seconds = korvane::text::saturating_multiply(interval_minutes, 60);
}

void KorvaneGUI::play_alert_sound()
{
    if (!tone)
        tone = new korvane::ToneGenerator(this);
    tone->play(beep_frequency, korvane::text::saturating_multiply(beep_duration, 1000));
}

void KorvaneGUI::toggle_alert_flash()
{
    // The banner's own phase is the tick count, so it alternates however the
    // list flasher moves flash_state: red on even ticks, pink on odd ones,
    // ten changes ending pink.
    if (alert_flash_count < 10) {
        status_display->setStyleSheet(alert_flash_count % 2 == 0 ? korvane::looks::banner_red()
                                                                 : korvane::looks::banner_pink());
        ++alert_flash_count;
    } else if (alert_flash_timer) {
        alert_flash_timer->stop();
    }
}

void KorvaneGUI::toggle_list_flash()
{
    flash_state = !flash_state;
    const QString sheet = flash_state ? red_flash() : blue_flash();

    // Only the rows that failed in the last result can need a change; the
    // enabled flag is looked at again since unchecking does not rebuild.
    // Each is given the phase's look; those in view show it at once.
    for (const int row : qAsConst(failing_rows)) {
        if (row >= row_flash_looks.size() || row >= site_labels.size() ||
            row >= status_dots.size() || row >= websites.size())
            continue;
        if (!site_labels.at(row) || !status_dots.at(row))
            continue;
        if (!website_enabled.value(websites.at(row), true))
            continue;
        row_flash_looks[row] = sheet;
    }
    update_rows_in_view();
}

void KorvaneGUI::update_rows_in_view()
{
    // Nothing to do in the middle of a rebuild: the rows are not all there.
    const int rows = row_websites.size();
    if (!website_list || website_list->count() != rows || site_labels.size() != rows ||
        status_dots.size() != rows || row_dot_looks.size() != rows ||
        row_flash_looks.size() != rows)
        return;

    const std::pair<int, int> in_view = rows_in_view(website_list, rows);
    for (int row = in_view.first; row <= in_view.second; ++row) {
        // A style sheet is set only where it changes: each costs a restyle.
        QLabel *dot = status_dots.at(row);
        if (dot && dot->styleSheet() != row_dot_looks.at(row))
            dot->setStyleSheet(row_dot_looks.at(row));

        QLabel *label = site_labels.at(row);
        const QString &flash = row_flash_looks.at(row);
        if (!label || label->styleSheet() == flash)
            continue;
        label->setStyleSheet(flash);
        const QString &url = row_websites.at(row);
        if (flash.isEmpty())
            label->setText(korvane::text::site_label_html(url));
        else
            label->setText(coloured_site_label(
                url, flash == red_flash() ? QStringLiteral("#FF0000") : QStringLiteral("#000099")));
        // The new text drops a keyboard user's hold on the link.
        if (label->hasFocus())
            korvane::links::take_link(label);
    }
}
