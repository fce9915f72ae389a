#pragma once

// Answers the modal dialogs of a command the way a user would, for the tests
// that drive the window's menu commands.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

namespace korvane::testing {

// Answers the modal dialogs as they appear: the file dialog with `file` (or
// cancels it when `file` is empty), a confirmation to replace an existing file
// with Yes, and every other message box with `answer` (NoButton: closes it).
class DialogDriver : public QObject {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton default_button;
        Qt::TextFormat format;
        QMessageBox::StandardButtons buttons;
    };

    QString file;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    QVector<Box> boxes;
    QStringList file_dialog_titles;
    QStringList file_dialog_filters;

    DialogDriver() { schedule(); }

private:
    // A fresh single shot each time, so that it also fires inside the event
    // loop of a dialog opened by the previous answer.
    void schedule()
    {
        QTimer::singleShot(10, this, [this] { poll(); });
    }

    void poll()
    {
        schedule();
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || handled_.contains(modal))
            return;
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            // The dialog fills its file list in the background and may not
            // take the answer yet; it is answered again until it has closed.
            if (!seen_file_dialogs_.contains(dialog)) {
                seen_file_dialogs_.append(dialog);
                file_dialog_titles.append(dialog->windowTitle());
                file_dialog_filters.append(dialog->nameFilters().join(QLatin1Char(';')));
            }
            if (file.isEmpty()) {
                dialog->reject();
            } else {
                // As a user would: the whole path typed into the name field.
                // (selectFile alone is not always taken: the dialog may still
                // be reading the folder.)
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(file);
                else
                    dialog->selectFile(file);
                static_cast<QDialog *>(dialog)->accept(); // as the Save or Open button does
            }
            return;
        }
        handled_.append(modal);
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        if (qobject_cast<QFileDialog *>(box->parentWidget())) {
            box->button(QMessageBox::Yes)->click(); // replace the existing file
            return;
        }
        boxes.append({box->windowTitle(), box->text(), box->icon(),
                      box->standardButton(box->defaultButton()), box->textFormat(),
                      box->standardButtons()});
        QAbstractButton *button = box->button(answer);
        if (!button) // a box that only reports: its one button
            button = box->button(QMessageBox::Ok);
        if (button)
            button->click();
        else
            box->close();
    }

    QList<QPointer<QWidget>> handled_;
    QList<QPointer<QFileDialog>> seen_file_dialogs_;
};

} // namespace korvane::testing
