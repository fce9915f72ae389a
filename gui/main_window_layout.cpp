#include "gui/main_window.h"

#include "config/build_config.h"
#include "gui/button_keys.h"
#include "gui/button_room.h"
#include "gui/elided_label.h"
#include "gui/layout_alignment.h"
#include "gui/light_palette.h"
#include "gui/link_focus.h"
#include "gui/short_screen.h"
#include "gui/site_list_accessible.h"
#include "gui/site_rows.h"
#include "gui/status_banner.h"
#include "gui/status_labels.h"
#include "gui/trailing_row.h"
#include "gui/wrapping_row.h"
#include "ui/looks.h"
#include "ui/web_link.h"
#include "ui/window_fit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSizePolicy>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace {

QFont make_font(int point_size, bool bold, const QString &family = QString())
{
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPointSize(point_size);
    font.setBold(bold);
    return font;
}

QLabel *heading(const QString &text, const QFont &font, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setStyleSheet(style);
    return label;
}

// Sections are 20 px apart; on a short screen the gaps give way down to
// 8 px, once the list has given all it can (down to 4 px on one too short
// even for that: short_screen.h).
constexpr int section_gap = 20;
constexpr int least_section_gap = 8;

void add_section_gap(QVBoxLayout *column)
{
    column->addSpacerItem(new QSpacerItem(0, section_gap - least_section_gap, QSizePolicy::Minimum,
                                          QSizePolicy::Preferred));
}

// The rows keep the 20 px between their controls that the column's gap
// would otherwise hand down to them.
template <typename Row> Row *make_row()
{
    auto *row = new Row;
    row->setSpacing(section_gap);
    return row;
}

// A command button of the column, in its font and look, with the name a
// screen reader gives it.
QPushButton *command_button(const QString &text, const QFont &font, const QString &look,
                            const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFont(font);
    button->setStyleSheet(look);
    button->setAccessibleName(name);
    return button;
}

} // namespace

// What every section builds on: the white column, and the fonts the
// sections share.
struct KorvaneGUI::Column {
    QWidget *central = nullptr;
    QVBoxLayout *layout = nullptr;
    QFont button_font;
    QFont label_font;
    QFont title_font;
    QFont input_font;
};

void KorvaneGUI::init_ui()
{
    create_menu_bar();

    Column column;
    column.central = new QWidget(this);
    // The column is white whatever the desktop's colour scheme, so its texts,
    // check marks and selections take the colours of the light default
    // rather than the scheme's (a dark scheme's light text would vanish).
    // The toolkit hands no palette down past a style sheet: the colours go
    // into the column's sheet, which every widget in it inherits.
    column.central->setStyleSheet(korvane::looks::white_column());
    column.layout = new QVBoxLayout;
    column.layout->setSpacing(least_section_gap);
    column.layout->setContentsMargins(15, 15, 15, 15);

    column.button_font = make_font(13, true);
    column.label_font = make_font(14, true);
    column.title_font = make_font(24, true, QStringLiteral("Arial"));
    column.input_font = make_font(12, false);

    // Screen readers get names without the pictographs and capitals of the
    // visible texts; the focus chain is the creation order, which is the
    // reading order for everything but the rows (see update_website_list).
    add_title(column);
    add_section_gap(column.layout);
    add_entry_row(column);
    add_section_gap(column.layout);
    add_site_list(column);
    add_section_gap(column.layout);
    add_banner(column);
    add_section_gap(column.layout);
    add_control_row(column);
    add_section_gap(column.layout);
    add_sound_row(column);
    add_section_gap(column.layout);
    add_settings_row(column);
    add_section_gap(column.layout);
    add_footer(column);

    column.central->setLayout(column.layout);
    setCentralWidget(column.central);
    // Enter and Return on any of its buttons, the rows' too.
    new korvane::ButtonKeys(this);
    add_shortcuts();
}

void KorvaneGUI::add_title(Column &column)
{
    auto *title = heading(QStringLiteral("KORVANE"), column.title_font,
                          korvane::looks::dark_blue_heading("10px"), column.central);
    title->setObjectName(QStringLiteral("title_label"));
    title->setAlignment(Qt::AlignCenter);
    column.layout->addWidget(title);
}

void KorvaneGUI::add_entry_row(Column &column)
{
    QWidget *central = column.central;
    auto *prompt = heading(tr("ENTER NEW WEBSITE FOR MONITORING:"), column.label_font,
                           korvane::looks::dark_blue_heading("5px"), central);
    prompt->setObjectName(QStringLiteral("site_prompt"));
    korvane::align_with_layout(prompt, Qt::AlignLeft | Qt::AlignVCenter);
    column.layout->addWidget(prompt);
    add_section_gap(column.layout);

    auto *input_row = make_row<QHBoxLayout>();
    site_input = new QLineEdit(central);
    site_input->setObjectName(QStringLiteral("site_input"));
    korvane::align_with_layout(site_input);
    site_input->setFont(column.input_font);
    site_input->setStyleSheet(korvane::looks::site_input());
    korvane::looks::use_light_placeholder(site_input);
    site_input->setPlaceholderText(
        tr("Enter website URL (e.g., %1)").arg(korvane::build::maker_url()));
    site_input->setAccessibleName(tr("New website URL"));
    // A pasted address is kept whole: what is stored is what was typed, never
    // an address cut at the line edit's default limit.
    site_input->setMaxLength(std::numeric_limits<int>::max());
    site_input->setAccessibleDescription(site_input->placeholderText());
    prompt->setBuddy(site_input);
    connect(site_input, &QLineEdit::returnPressed, this, &KorvaneGUI::add_website);
    input_row->addWidget(site_input);
    add_button =
        command_button(tr("+ ADD"), column.button_font, korvane::looks::add(), tr("Add"), central);
    add_button->setObjectName(QStringLiteral("add_button"));
    connect(add_button, &QPushButton::clicked, this, &KorvaneGUI::add_website);
    korvane::looks::keep_room_for_text(add_button);
    input_row->addWidget(add_button);
    column.layout->addLayout(input_row);
}

void KorvaneGUI::add_site_list(Column &column)
{
    auto *list_heading = heading(tr("MONITORED WEBSITES:"), column.label_font,
                                 korvane::looks::dark_blue_heading("10px"), column.central);
    list_heading->setObjectName(QStringLiteral("list_heading"));
    korvane::align_with_layout(list_heading, Qt::AlignLeft | Qt::AlignVCenter);
    column.layout->addWidget(list_heading);
    add_section_gap(column.layout);

    website_list = new QListView(column.central);
    website_list->setObjectName(QStringLiteral("website_list"));
    // What a screen reader finds of the list and its rows.
    korvane::install_site_list_accessibility(website_list);
    website_list->setStyleSheet(korvane::looks::site_list());
    website_list->setAccessibleName(tr("Monitored websites"));
    list_heading->setBuddy(website_list);
    column.layout->addWidget(website_list);
    site_rows = new korvane::SiteRows(*this, website_list);
    update_website_list();

    // The list takes the height the other sections leave, down to two rows
    // (one on a screen too short for that).
    website_list->setSizePolicy(website_list->sizePolicy().horizontalPolicy(),
                                QSizePolicy::Ignored);
    website_list->setMinimumHeight(korvane::short_screen::list_height(website_list, 2));
    column.layout->setStretchFactor(website_list, 1);
    const QPalette light = korvane::looks::light_palette();
    for (QWidget *bar : {static_cast<QWidget *>(website_list->verticalScrollBar()),
                         static_cast<QWidget *>(website_list->horizontalScrollBar())})
        bar->setPalette(light);
}

void KorvaneGUI::add_banner(Column &column)
{
    // Read as a status element named by its text (status_labels.h).
    status_display = new korvane::BannerLabel(column.central);
    status_display->setObjectName(QStringLiteral("status_display"));
    status_display->setText(tr("ALL SITES AVAILABLE"));
    status_display->setFont(column.title_font);
    status_display->setStyleSheet(korvane::looks::banner_green());
    status_display->setAlignment(Qt::AlignCenter);
    column.layout->addWidget(status_display);
    status_banner_ = new korvane::StatusBanner(status_display, this);
    connect(status_banner_, &korvane::StatusBanner::list_flashed, site_rows,
            &korvane::SiteRows::flash);
}

void KorvaneGUI::add_control_row(Column &column)
{
    QWidget *central = column.central;
    // Where the row is too narrow for the status line beside the others (as
    // at the default width with common fonts), the status line goes on a
    // second line, at the right.
    auto *control_row = new korvane::TrailingRow(section_gap, least_section_gap);
    pause_button = command_button(korvane::looks::pause_text(), column.button_font,
                                  korvane::looks::pause_running(), tr("Pause monitoring"), central);
    pause_button->setObjectName(QStringLiteral("pause_button"));
    connect(pause_button, &QPushButton::clicked, this, &KorvaneGUI::toggle_pause);
    korvane::looks::keep_room_for_texts(
        pause_button, {korvane::looks::pause_text(), korvane::looks::resume_text()});
    control_row->addWidget(pause_button);
    monitor_indicator = new QLabel(central);
    monitor_indicator->setObjectName(QStringLiteral("monitor_indicator"));
    monitor_indicator->setFixedSize(20, 20);
    update_monitor_indicator();
    control_row->addWidget(monitor_indicator);
    control_row->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The countdown keeps one name and gives its time when asked
    // (status_labels.h). The status line keeps its changing text as its name
    // (many commands write it); the description says what it is.
    countdown_label = new korvane::CountdownLabel(central);
    countdown_label->setFont(column.label_font);
    countdown_label->setStyleSheet(korvane::looks::dark_blue_text());
    countdown_label->setObjectName(QStringLiteral("countdown_label"));
    update_countdown_display();
    control_row->addWidget(countdown_label);
    // Where even its own line is too narrow for a long text, the status line
    // shortens it and shows it whole in its tooltip. It keeps room for the
    // longest of the commands' texts, so that none of them moves the row.
    auto *status_line = new korvane::ElidedLabel(tr("Monitoring active"), central);
    status_label = status_line;
    status_label->setObjectName(QStringLiteral("status_label"));
    status_label->setFont(column.label_font);
    status_label->setStyleSheet(korvane::looks::dark_blue_text());
    korvane::align_with_layout(status_label, Qt::AlignRight | Qt::AlignVCenter);
    status_line->keep_room_for(
        {tr("Database imported successfully"), tr("Database exported successfully"),
         tr("Database reset to defaults"), tr("Invalid settings values"),
         tr("Manual check complete"), tr("%n site(s) unavailable", nullptr, 1000)});
    status_label->setAccessibleDescription(tr("Status line"));
    control_row->addWidget(status_label);
    column.layout->addLayout(control_row);
}

void KorvaneGUI::add_sound_row(Column &column)
{
    QWidget *central = column.central;
    auto *sound_row = make_row<QHBoxLayout>();
    sound_button = new QPushButton(central);
    sound_button->setObjectName(QStringLiteral("sound_button"));
    sound_button->setFont(column.button_font);
    sound_button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    update_sound_button();
    connect(sound_button, &QPushButton::clicked, this, &KorvaneGUI::toggle_sound);
    sound_row->addWidget(sound_button);
    sound_row->addStretch();
    check_now_button = command_button(tr("🔍 CHECK NOW"), column.button_font,
                                      korvane::looks::check_now(), tr("Check now"), central);
    check_now_button->setObjectName(QStringLiteral("check_now_button"));
    check_now_button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    connect(check_now_button, &QPushButton::clicked, session_, &korvane::MonitorSession::check_now);
    korvane::looks::keep_room_for_text(check_now_button);
    sound_row->addWidget(check_now_button);
    column.layout->addLayout(sound_row);
}

void KorvaneGUI::add_settings_row(Column &column)
{
    QWidget *central = column.central;
    // Where one line is too narrow for it, the row goes on on a second one;
    // each caption stays with its input.
    auto *settings_row = new korvane::WrappingRow(section_gap, least_section_gap);
    settings_row->addWidget(
        heading(tr("SETTINGS:"), column.label_font, korvane::looks::dark_blue_text(), central));
    auto settings_input = [&](const QString &object_name, const QString &caption, qint64 value) {
        auto *pair = make_row<QHBoxLayout>();
        auto *label = new QLabel(caption, central);
        pair->addWidget(label);
        auto *input = new QLineEdit(QString::number(value), central);
        input->setObjectName(object_name);
        korvane::align_with_layout(input);
        input->setFont(column.input_font);
        input->setStyleSheet(korvane::looks::settings_input());
        korvane::looks::use_light_placeholder(input);
        input->setFixedWidth(80);
        QString name = caption;
        name.chop(1); // the colon
        input->setAccessibleName(name);
        label->setBuddy(input);
        // Enter applies the settings, as the button does.
        connect(input, &QLineEdit::returnPressed, this, &KorvaneGUI::apply_settings);
        pair->addWidget(input);
        settings_row->add_layout(pair);
        return input;
    };
    const korvane::store::Settings &settings = session_->settings();
    beep_duration_input = settings_input(QStringLiteral("beep_duration_input"),
                                         tr("Beep Duration (s):"), settings.beep_duration);
    beep_frequency_input = settings_input(QStringLiteral("beep_frequency_input"),
                                          tr("Beep Frequency (Hz):"), settings.beep_frequency);
    interval_input = settings_input(QStringLiteral("interval_input"),
                                    tr("Monitoring Interval (min):"), settings.interval_minutes);
    timeout_input = settings_input(QStringLiteral("timeout_input"), tr("Timeout (s):"),
                                   settings.timeout_seconds);
    auto *apply_button = command_button(tr("APPLY SETTINGS"), column.button_font,
                                        korvane::looks::apply(), tr("Apply settings"), central);
    apply_button->setObjectName(QStringLiteral("apply_button"));
    connect(apply_button, &QPushButton::clicked, this, &KorvaneGUI::apply_settings);
    korvane::looks::keep_room_for_text(apply_button);
    settings_row->addWidget(apply_button);
    column.layout->addLayout(settings_row);
}

void KorvaneGUI::add_footer(Column &column)
{
    auto *footer_row = make_row<QHBoxLayout>();
    footer_row->addStretch();
    const QString maker = korvane::build::maker_url();
    auto *footer = new QLabel(QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>")
                                  .arg(maker.toHtmlEscaped(), korvane::looks::footer_link(),
                                       tr("Download more utilities from %1")
                                           .arg(korvane::build::maker_host().toHtmlEscaped())),
                              column.central);
    footer->setTextFormat(Qt::RichText);
    footer->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    footer->installEventFilter(this);
    connect(footer, &QLabel::linkActivated, this,
            [](const QString &link) { korvane::ui::open_web_link(link); });
    footer_row->addWidget(footer);
    footer_row->addStretch();
    column.layout->addLayout(footer_row);
}

void KorvaneGUI::showEvent(QShowEvent *event)
{
    // Made smaller, the first time, where the screen has less room than the
    // window asks for; the frame is not known before it is shown. The
    // offscreen and minimal platforms have no screen anyone looks at, only
    // a made-up size.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        fitted_to_screen = true;
    if (!event->spontaneous() && !fitted_to_screen && screen()) {
        fitted_to_screen = true;
        QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        if (frame.isNull())
            frame = QMargins(0, style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
        const QRect available = screen()->availableGeometry();
        QRect fitted = korvane::window_fit::fitted_geometry(geometry(), available, frame);
        // Too short even for the window's smallest height (a 1080-line
        // screen at 175 %): the column gives up the room it keeps elsewhere,
        // and the window takes the width its status line needs beside the
        // countdown, where the screen has it.
        if (fitted.height() < minimumSizeHint().height()) {
            const int width =
                korvane::short_screen::make_column_compact(centralWidget(), website_list);
            layout()->activate();
            QRect wanted = geometry();
            wanted.setWidth(std::max(wanted.width(), width));
            fitted = korvane::window_fit::fitted_geometry(wanted, available, frame);
            // Still too short (the taller fonts Wine gives): the headings and
            // the banner give up their margins as well.
            if (fitted.height() < minimumSizeHint().height()) {
                korvane::short_screen::make_column_least(centralWidget(), *status_banner_);
                layout()->activate();
            }
        }
        if (fitted != geometry())
            setGeometry(fitted);
    }
    QMainWindow::showEvent(event);
}

bool KorvaneGUI::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();

    // The toolkit makes a link label two Tab stops (the label, then its link)
    // and never lets Shift+Tab leave a label whose link starts its text. Each
    // of these labels holds one link, which is taken as the label is reached.
    // The type comes first: the flasher sends the labels many other events.
    auto *label = type == QEvent::FocusIn || type == QEvent::KeyPress
                      ? qobject_cast<QLabel *>(watched)
                      : nullptr;
    if (!label || !(label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard))
        return QMainWindow::eventFilter(watched, event);

    if (type == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Its key event is not spontaneous, so it passes below to the label.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::OtherFocusReason || reason == Qt::ShortcutFocusReason)
            korvane::links::take_link(label, reason == Qt::BacktabFocusReason);
    } else if (event->spontaneous()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        const bool backward = key->key() == Qt::Key_Backtab ||
                              (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (plain && (backward || key->key() == Qt::Key_Tab)) {
            focusNextPrevChild(!backward);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
