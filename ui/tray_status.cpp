#include "ui/tray_status.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace korvane::tray {

Light light(int failing, bool paused)
{
    // A failure outshines the pause: a sweep under way when monitoring was
    // paused still reports, and its failures are still failures.
    if (failing > 0)
        return Light::alert;
    return paused ? Light::paused : Light::well;
}

QColor colour(Light light)
{
    // The dots' colours in the list and beside the pause button.
    switch (light) {
    case Light::alert:
        return QColor(0xFF, 0x00, 0x00);
    case Light::paused:
        return QColor(0xFF, 0xFF, 0x00);
    case Light::well:
        break;
    }
    return QColor(0x00, 0xAA, 0x00);
}

QIcon icon(Light light)
{
    const QColor fill = colour(light);
    QIcon result;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // A darker rim keeps the yellow dot visible on a light panel.
        painter.setPen(QPen(fill.darker(150), qMax(1.0, size / 12.0)));
        painter.setBrush(fill);
        const qreal margin = size / 8.0;
        painter.drawEllipse(QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
        painter.end();
        result.addPixmap(QPixmap::fromImage(image));
    }
    return result;
}

Click on_click(bool visible, bool minimised, bool active)
{
    return visible && !minimised && active ? Click::minimise : Click::raise;
}

} // namespace korvane::tray
