/*
 * Builds the window's contents from top to bottom: menu bar, title, address input, site list,
 * status banner, control rows, settings and footer. init_ui() makes the widgets as children of one
 * central widget, gives them fonts and style sheets, and connects the interactive ones to slots of
 * KorvaneGUI. Widgets that other methods change later are kept in members, such as status_display
 * for update_status(); the rest stay local and live as long as the central widget. The monitored
 * sites and the settings must be in their members beforehand, because the list and the input
 * fields are filled from them here.
 */
#include "app/korvane_gui.h"

#include "app/build_config.h"
#include "ui/looks.h"
#include "ui/text_format.h"
#include "ui/tone.h"

#include <QDesktopServices>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSizePolicy>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

// An empty family leaves the default family in place, so only the title, which asks for Arial,
// departs from it.
QFont make_font(int point_size, bool bold, const QString &family = QString())
{
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPointSize(point_size);
    font.setBold(bold);
    return font;
}

// The parent owns the label, so callers may drop the pointer after adding it to a layout, as the
// section headings do.
QLabel *heading(const QString &text, const QFont &font, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setStyleSheet(style);
    return label;
}

QString input_look()
{
    return QStringLiteral("QLineEdit { background-color: white; padding: 8px; border-radius: 5px; "
                          "border: 2px solid #999; }");
}

QString settings_input_look()
{
    return QStringLiteral("QLineEdit { background-color: white; padding: 5px; border-radius: 5px; "
                          "border: 2px solid #999; }");
}

QString site_list_look()
{
    return QStringLiteral(
        "QListWidget { font-size: 14px; font-weight: bold; border: 2px solid #999; "
        "border-radius: 5px; padding: 5px; background-color: white; }"
        " QListWidget::item { height: 40px; }");
}

// A style sheet's min-width becomes the button's fixed minimum even where the
// text needs more (wide fonts), and the widest row, which sets the window's
// width, then squeezes the text. Keep the minimum at what the text needs.
void keep_room_for_text(QPushButton *button)
{
    // Polishing applies the style sheet now instead of at first show; without it minimumWidth()
    // would not yet include the sheet's min-width. Text, font and sheet must be set before this
    // call, since all three decide the width measured next.
    button->ensurePolished();
    // Takes the larger of the two widths: a minimum of 130 with a hint of 150 becomes 150, while a
    // minimum of 190 with a hint of 170 stays 190.
    button->setMinimumWidth(std::max(button->minimumWidth(), button->sizeHint().width()));
}

} // namespace

void KorvaneGUI::init_ui()
{
    create_menu_bar();

    auto *central = new QWidget(this);
    // With no selector, this background also reaches the child widgets, except where a child's own
    // sheet sets another one.
    central->setStyleSheet(QStringLiteral("background-color: #FFFFFF;"));
    auto *column = new QVBoxLayout;
    column->setSpacing(20);
    column->setContentsMargins(15, 15, 15, 15);

    const QFont button_font = make_font(13, true);
    const QFont label_font = make_font(14, true);
    const QFont title_font = make_font(24, true, QStringLiteral("Arial"));
    const QFont input_font = make_font(12, false);

    auto *title = heading(QStringLiteral("KORVANE"), title_font,
                          QStringLiteral("color: #000066; margin-bottom: 10px;"), central);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    column->addWidget(heading(QStringLiteral("ENTER NEW WEBSITE FOR MONITORING:"), label_font,
                              QStringLiteral("color: #000066; margin-bottom: 5px;"), central));

    auto *input_row = new QHBoxLayout;
    site_input = new QLineEdit(central);
    site_input->setFont(input_font);
    site_input->setStyleSheet(input_look());
    site_input->setPlaceholderText(QStringLiteral("Enter website URL (e.g., ") +
                                   korvane::build::maker_url() + QStringLiteral(")"));
    // Enter and the + ADD button run the same slot, which reads site_input itself and ignores a
    // blank address or one already listed.
    connect(site_input, &QLineEdit::returnPressed, this, &KorvaneGUI::add_website);
    input_row->addWidget(site_input);
    add_button = new QPushButton(QStringLiteral("+ ADD"), central);
    add_button->setFont(button_font);
    add_button->setStyleSheet(korvane::looks::add());
    connect(add_button, &QPushButton::clicked, this, &KorvaneGUI::add_website);
    keep_room_for_text(add_button);
    input_row->addWidget(add_button);
    column->addLayout(input_row);

    column->addWidget(heading(QStringLiteral("MONITORED WEBSITES:"), label_font,
                              QStringLiteral("color: #000066; margin-bottom: 10px;"), central));

    website_list = new QListWidget(central);
    website_list->setStyleSheet(site_list_look());
    column->addWidget(website_list);
    // Needs website_list to exist, because the rebuild reads its focus and clears it at once. The
    // widgets further down are not made yet, so the rebuild must not touch them.
    update_website_list();

    // The green look is only a starting state; update_status() sets text and look again with each
    // result.
    status_display = new QLabel(QStringLiteral("ALL SITES AVAILABLE"), central);
    status_display->setFont(title_font);
    status_display->setStyleSheet(korvane::looks::banner_green());
    status_display->setAlignment(Qt::AlignCenter);
    column->addWidget(status_display);

    auto *control_row = new QHBoxLayout;
    pause_button = new QPushButton(QStringLiteral("\u23F8 PAUSE MONITORING"), central);
    pause_button->setFont(button_font);
    pause_button->setStyleSheet(korvane::looks::pause_running());
    connect(pause_button, &QPushButton::clicked, this, &KorvaneGUI::toggle_pause);
    control_row->addWidget(pause_button);
    monitor_indicator = new QLabel(central);
    // The 20 pixel square goes with the dot's 10 pixel corner radius; another size would no longer
    // give a circle.
    monitor_indicator->setFixedSize(20, 20);
    monitor_indicator->setStyleSheet(korvane::looks::green_dot());
    control_row->addWidget(monitor_indicator);
    // Takes up the spare width, which keeps the pause button and dot at the left and the two
    // labels at the right.
    control_row->addSpacerItem(
        new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    countdown_label = heading(QString(), label_font, QStringLiteral("color: #000066;"), central);
    update_countdown_display();
    control_row->addWidget(countdown_label);
    // Shown until the first result, when update_status() replaces it with the outcome.
    status_label = heading(QStringLiteral("Monitoring active"), label_font,
                           QStringLiteral("color: #000066;"), central);
    control_row->addWidget(status_label);
    column->addLayout(control_row);

    auto *sound_row = new QHBoxLayout;
    sound_button = new QPushButton(central);
    sound_button->setFont(button_font);
    // The size hint is the least width and the height is fixed; the stretch added after the button
    // takes the spare width of the row.
    sound_button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    update_sound_button();
    connect(sound_button, &QPushButton::clicked, this, &KorvaneGUI::toggle_sound);
    sound_row->addWidget(sound_button);
    sound_row->addStretch();
    check_now_button = new QPushButton(QStringLiteral("\U0001F50D CHECK NOW"), central);
    check_now_button->setFont(button_font);
    check_now_button->setStyleSheet(korvane::looks::check_now());
    check_now_button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    connect(check_now_button, &QPushButton::clicked, this, &KorvaneGUI::manual_check);
    keep_room_for_text(check_now_button);
    sound_row->addWidget(check_now_button);
    column->addLayout(sound_row);

    auto *settings_row = new QHBoxLayout;
    settings_row->addWidget(heading(QStringLiteral("SETTINGS:"), label_font,
                                    QStringLiteral("color: #000066;"), central));
    // Adds a caption and its field to the row and returns the field for its member, so the order
    // of the calls below is the order on screen. Capturing by reference is fine because the lambda
    // is used only inside this function.
    auto settings_input = [&](const QString &caption, qint64 value) {
        settings_row->addWidget(new QLabel(caption, central));
        auto *input = new QLineEdit(QString::number(value), central);
        input->setFont(input_font);
        input->setStyleSheet(settings_input_look());
        input->setFixedWidth(80);
        settings_row->addWidget(input);
        return input;
    };
    // The numbers are shown in the units the members hold, and conversion happens at use: a
    // duration of 2 is played as 2000 ms, and an interval of 5 restarts the countdown at 300
    // seconds.
    beep_duration_input = settings_input(QStringLiteral("Beep Duration (s):"), beep_duration);
    beep_frequency_input = settings_input(QStringLiteral("Beep Frequency (Hz):"), beep_frequency);
    interval_input = settings_input(QStringLiteral("Monitoring Interval (min):"), interval_minutes);
    timeout_input = settings_input(QStringLiteral("Timeout (s):"), timeout_seconds);
    auto *apply_button = new QPushButton(QStringLiteral("APPLY SETTINGS"), central);
    apply_button->setFont(button_font);
    apply_button->setStyleSheet(korvane::looks::apply());
    // The four fields have no connections of their own here, so typing in them calls no slot; the
    // button does.
    connect(apply_button, &QPushButton::clicked, this, &KorvaneGUI::apply_settings);
    keep_room_for_text(apply_button);
    settings_row->addWidget(apply_button);
    settings_row->addStretch();
    column->addLayout(settings_row);

    auto *footer_row = new QHBoxLayout;
    footer_row->addStretch();
    const QString maker = korvane::build::maker_url();
    // Both values are escaped, so a quote in the address cannot end the href attribute. They go
    // into one arg() call, which fills both places in a single pass; chained calls could replace a
    // %2 that came in with the address.
    auto *footer =
        new QLabel(QStringLiteral("<a href=\"%1\" style=\"color: #000066; text-decoration: none; "
                                  "font-size: 14px;\">Download more utilities from %2</a>")
                       .arg(maker.toHtmlEscaped(), korvane::build::maker_host().toHtmlEscaped()),
                   central);
    footer->setTextFormat(Qt::RichText);
    footer->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label does not open links by itself, so a click or key press arrives here, and anything
    // other than http or https is ignored.
    connect(footer, &QLabel::linkActivated, this, [](const QString &link) {
        if (korvane::text::is_web_url(link))
            QDesktopServices::openUrl(QUrl(link));
    });
    footer_row->addWidget(footer);
    footer_row->addStretch();
    column->addLayout(footer_row);

    central->setLayout(column);
    // The window takes ownership of the central widget, and with it of everything built above.
    setCentralWidget(central);

    // play_alert_sound() makes the same check, so whichever runs first creates the generator and
    // the other reuses it.
    if (!tone)
        tone = new korvane::ToneGenerator(this);
}
