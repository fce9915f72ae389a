#include "gui/layout_alignment.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include <functional>
#include <utility>

namespace korvane {

namespace {

// Owned by its widget; sets the widget's alignment again at each change of
// its direction.
class AlignmentKeeper : public QObject {
public:
    AlignmentKeeper(QWidget *widget, Qt::Alignment alignment,
                    std::function<void(Qt::Alignment)> set_alignment)
        : QObject(widget)
        , widget_(widget)
        , alignment_(alignment)
        , set_alignment_(std::move(set_alignment))
    {
        apply();
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget_ && event->type() == QEvent::LayoutDirectionChange)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        // Absolute, or the widget would mirror it once more by its text.
        set_alignment_(QStyle::visualAlignment(widget_->layoutDirection(), alignment_) |
                       Qt::AlignAbsolute);
    }

    QWidget *widget_;
    Qt::Alignment alignment_;
    std::function<void(Qt::Alignment)> set_alignment_;
};

} // namespace

void align_with_layout(QLabel *label, Qt::Alignment alignment)
{
    new AlignmentKeeper(label, alignment,
                        [label](Qt::Alignment visual) { label->setAlignment(visual); });
}

void align_with_layout(QLineEdit *input, Qt::Alignment alignment)
{
    new AlignmentKeeper(input, alignment,
                        [input](Qt::Alignment visual) { input->setAlignment(visual); });
}

} // namespace korvane
