#include "gui/window_raise.h"

#include <QWidget>

namespace korvane {

void bring_to_front(QWidget &window)
{
    window.show();
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.raise();
    window.activateWindow();
}

} // namespace korvane
