#include "app/korvane_gui.h"

#include "ui/link_focus.h"
#include "ui/looks.h"
#include "ui/text_format.h"
#include "ui/tone.h"

#include <QLabel>
#include <QListWidget>
#include <QTimer>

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
    const QString sheet = flash_state ? QStringLiteral("color: #FF0000; text-decoration: none;")
                                      : QStringLiteral("color: #000099; text-decoration: none;");
    const QString colour = flash_state ? QStringLiteral("#FF0000") : QStringLiteral("#000099");

    // Only the rows that failed in the last result can need a change; the
    // enabled flag is looked at again since unchecking does not rebuild.
    for (const int row : qAsConst(failing_rows)) {
        if (row >= website_list->count() || row >= site_labels.size() ||
            row >= status_dots.size() || row >= websites.size())
            continue;
        if (!website_list->itemWidget(website_list->item(row)) || !site_labels.at(row) ||
            !status_dots.at(row))
            continue;
        const QString &url = websites.at(row);
        if (!website_enabled.value(url, true))
            continue;
        QLabel *label = site_labels.at(row);
        label->setStyleSheet(sheet);
        label->setText(coloured_site_label(url, colour));
        // The new text drops a keyboard user's hold on the link.
        if (label->hasFocus())
            korvane::links::take_link(label);
    }
}
