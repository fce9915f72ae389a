/*
 * One event filter moves to the newly focused button at each focus change and turns a plain Enter
 * press into click() before the button handles the key.
 */
#include "gui/button_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace korvane {

ButtonKeys::ButtonKeys(QWidget *window)
    : QObject(window)
    , window_(window)
{
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { follow_focus(now); });
}

void ButtonKeys::follow_focus(QWidget *now)
{
    // The QPointer reads null once the button is destroyed, so a deleted row is skipped here.
    if (watched_)
        watched_->removeEventFilter(this);
    // A dialog's buttons are left to the dialog, which has its own default
    // button: Enter there must not click twice.
    auto *button = qobject_cast<QPushButton *>(now);
    // When focus leaves for nothing, now is null, the cast gives null and no button stays watched.
    watched_ = button && button->window() == window_ ? button : nullptr;
    if (watched_)
        watched_->installEventFilter(this);
}

bool ButtonKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != watched_ || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<const QKeyEvent *>(event);
    // Keypad Enter carries KeypadModifier, so that bit is masked out; Ctrl+Enter still falls
    // through.
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                       (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!enter)
        return QObject::eventFilter(watched, event);
    if (!key->isAutoRepeat())
        watched_->click();
    // Auto-repeats are consumed too, though they click nothing.
    return true;
}

} // namespace korvane
