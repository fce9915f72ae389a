#include "gui/main_window.h"

#include "config/build_config.h"
#include "gui/light_palette.h"
#include "ui/looks.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

void KorvaneGUI::create_menu_bar()
{
    auto *bar = new QMenuBar(this);
    const QString look = korvane::looks::menu();
    // The menus fix their text colour, so they take the light background it
    // is meant for, whatever the desktop's colour scheme; the bar goes with
    // them.
    bar->setPalette(korvane::looks::light_palette());
    const QPalette menu_palette = korvane::looks::light_background_palette();
    auto add_menu = [&](const QString &title) {
        auto *menu = new QMenu(title, bar);
        menu->setPalette(menu_palette);
        menu->setStyleSheet(look);
        bar->addMenu(menu);
        return menu;
    };

    QMenu *file_menu = add_menu(QStringLiteral("&File"));
    QAction *exit_action = file_menu->addAction(QStringLiteral("E&xit"));
    exit_action->setObjectName(QStringLiteral("exit_action"));
    exit_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(exit_action, &QAction::triggered, this, &QWidget::close);

    QMenu *database_menu = add_menu(QStringLiteral("&Database"));
    // Named so that the tests trigger them as the menu does.
    auto add_command = [this](QMenu *menu, const QString &object_name, const QString &text,
                              void (KorvaneGUI::*command)()) {
        QAction *action = menu->addAction(text);
        action->setObjectName(object_name);
        connect(action, &QAction::triggered, this, command);
    };
    add_command(database_menu, QStringLiteral("export_action"), QStringLiteral("&Export Database"),
                &KorvaneGUI::export_database);
    add_command(database_menu, QStringLiteral("import_action"), QStringLiteral("&Import Database"),
                &KorvaneGUI::import_database);
    add_command(database_menu, QStringLiteral("open_folder_action"),
                QStringLiteral("&Open Database Folder"), &KorvaneGUI::open_database_folder);
    add_command(database_menu, QStringLiteral("reset_action"), QStringLiteral("&Reset Database"),
                &KorvaneGUI::reset_database);

    QMenu *help_menu = add_menu(QStringLiteral("&Help"));
    add_command(help_menu, QStringLiteral("about_action"), QStringLiteral("&About"),
                &KorvaneGUI::show_about);

    setMenuBar(bar);
}

void KorvaneGUI::show_about()
{
    const QString maker = korvane::build::maker_url().toHtmlEscaped();
    QMessageBox::about(
        this, QStringLiteral("About Korvane"),
        QStringLiteral("<h2>%1 %2</h2>"
                       "<p>A desktop application that monitors web sites and alerts you when "
                       "one stops answering.</p>"
                       "<p>Developed by <b>%3</b></p>"
                       "<p>Visit us at: <a href=\"%4\">%4</a></p>")
            .arg(korvane::build::product_name().toHtmlEscaped(), korvane::build::version(),
                 korvane::build::company_name().toHtmlEscaped(), maker));
}
