#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace korvane::ui {

// A box that reports a failure in words from outside the program (a URL, a
// path, an error's description): always plain text, so that markup in a
// file never draws bold text or a picture.
void show_plain_message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                        const QString &text);

} // namespace korvane::ui
