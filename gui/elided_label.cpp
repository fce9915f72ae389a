#include "gui/elided_label.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace korvane {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for a few letters and the ellipsis.
    const QMargins margins = contentsMargins();
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("Monito\u2026")) +
                      margins.left() + margins.right();
    const QSize whole = QLabel::minimumSizeHint();
    return {std::min(width, whole.width()), whole.height()};
}

QSize ElidedLabel::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    const int frame = margins.left() + margins.right() + 2 * margin();
    for (const QString &text : room_texts_)
        hint.setWidth(std::max(hint.width(), fontMetrics().horizontalAdvance(text) + frame));
    return hint;
}

void ElidedLabel::keep_room_for(const QStringList &texts)
{
    room_texts_ = texts;
    updateGeometry();
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    const QRect room = contentsRect();
    const QString whole = text();
    const QString shown = fontMetrics().elidedText(whole, Qt::ElideRight, room.width());
    // Set here, where the shortening is known: the label has no signal for a
    // new text, and a new text or size always repaints it.
    const QString tip = shown == whole ? QString() : whole;
    if (toolTip() != tip)
        setToolTip(tip);
    if (shown == whole) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const auto flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()));
    style()->drawItemText(&painter, room, flags, palette(), isEnabled(), shown, foregroundRole());
}

} // namespace korvane
