/*
 * Shows a modal box with an OK button and returns once the user closes it.
 */
#include "gui/message_box.h"

namespace korvane::ui {

void show_plain_message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                        const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace korvane::ui
