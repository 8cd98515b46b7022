#pragma once
// A layout that places its items left to right and starts a new line when the next
// item would not fit, so a bar of controls wraps in a narrow window instead of
// squeezing its check boxes until their texts are cut.

#include <QLayout>
#include <QList>

namespace varonite {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontal_spacing = 6, int vertical_spacing = 4);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (only measuring unless `apply`); the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    // The height the items took at the last width they were given; the layout asks
    // for at least that much, so a parent that does not ask for height at a width
    // still leaves room for every line.
    mutable int _wrapped_height = -1;
    int _horizontal_spacing;
    int _vertical_spacing;
};

}  // namespace varonite
