#include "gui/main_window.h"

#include <QKeySequence>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>

void KorvaneGUI::add_shortcuts()
{
    // Each key clicks its button, wherever the focus is in the window: F5
    // starts nothing while CHECK NOW is disabled for the check under way, nor
    // while monitoring is paused. The tooltip names the key as the desktop
    // writes it.
    auto add = [this](const QString &keys, QPushButton *button, const QString &tip) {
        const QKeySequence sequence(keys);
        auto *shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
        button->setToolTip(tip.arg(sequence.toString(QKeySequence::NativeText)));
    };
    add(QStringLiteral("F5"), check_now_button, tr("Check all sites now (%1)"));
    add(QStringLiteral("Ctrl+P"), pause_button, tr("Pause or resume monitoring (%1)"));

    // F10 opens the first menu, as on the other desktops; the arrows go on
    // from there and Escape goes back.
    auto *menu_key = new QShortcut(QKeySequence(QStringLiteral("F10")), this);
    connect(menu_key, &QShortcut::activated, this, [this] {
        const QList<QAction *> menus = menuBar()->actions();
        if (!menus.isEmpty())
            menuBar()->setActiveAction(menus.first());
    });
}
