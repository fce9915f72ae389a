#include "gui/layout_alignment.h"

#include <QEvent>
#include <QStyle>

namespace korvane {

namespace {

// Owned by its label; sets the label's alignment again at each change of
// its direction.
class AlignmentKeeper : public QObject {
public:
    AlignmentKeeper(QLabel *label, Qt::Alignment alignment)
        : QObject(label)
        , label_(label)
        , alignment_(alignment)
    {
        apply();
        label->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == label_ && event->type() == QEvent::LayoutDirectionChange)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        // Absolute, or the label would mirror it once more by its text.
        label_->setAlignment(QStyle::visualAlignment(label_->layoutDirection(), alignment_) |
                             Qt::AlignAbsolute);
    }

    QLabel *label_;
    Qt::Alignment alignment_;
};

} // namespace

void align_with_layout(QLabel *label, Qt::Alignment alignment)
{
    new AlignmentKeeper(label, alignment);
}

} // namespace korvane
