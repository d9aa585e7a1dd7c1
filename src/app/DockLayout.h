#pragma once
// Lays children along the edges of their parent the way the window was designed: each
// edge-docked child keeps its own height (top, bottom) or width (left, right), docked in
// the order top, bottom, left, right; the client child takes what remains. It asks no
// minimum size of the window, so the window can be made as small as the user likes.

#include <QLayout>
#include <QList>

namespace bildsiegel {

enum class Dock { Top, Bottom, Left, Right, Client };

class DockLayout : public QLayout {
public:
    explicit DockLayout(QWidget* parent = nullptr);
    ~DockLayout() override;

    // Docks `widget` with its current size as its extent across the edge.
    void addWidget(QWidget* widget, Dock dock);
    // A new width (left, right) or height (top, bottom) for a docked child, applied at once.
    void setExtent(QWidget* widget, int extent);
    int extent(const QWidget* widget) const;

    void addItem(QLayoutItem* item) override;  // docks as Client
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override { return {0, 0}; }
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        Dock dock;
        int extent;  // kept when the parent is too small to show it all
    };
    QList<Entry> items_;
};

}  // namespace bildsiegel
