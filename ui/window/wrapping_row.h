#pragma once

#include <QLayout>
#include <QList>

namespace korvane {

// A row of items, in order, that continues on a second line when the room is
// too narrow for one: each item keeps its preferred width, a line is as high
// as its highest item. Its narrowest width is the one in which the items
// still fit on two lines.
class WrappingRow : public QLayout {
    Q_OBJECT
public:
    WrappingRow(int spacing, int line_spacing);
    ~WrappingRow() override;

    void add_layout(QLayout *layout);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the items out in `rect` (only measures when `apply` is false) and
    // returns the height used.
    int arrange(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> items_;
    int line_spacing_;
};

} // namespace korvane
