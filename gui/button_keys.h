#pragma once

#include <QObject>
#include <QPointer>

class QPushButton;
class QWidget;

namespace korvane {

// Enter and Return click the focused push button of one window, as Space
// does: outside a dialog the toolkit gives them to no button. It follows the
// focus, so the buttons of rows built later are served as well, and it
// watches only the button that has the focus. A held key clicks once: the
// focus may have gone on to the next row's REMOVE button.
class ButtonKeys : public QObject {
public:
    // Owned by `window`.
    explicit ButtonKeys(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow_focus(QWidget *now);

    QWidget *window_;
    QPointer<QPushButton> watched_;
};

} // namespace korvane
