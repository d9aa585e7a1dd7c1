/*
 * A QLayout of entries, each holding an owned item, its dock edge and its extent. addWidget and
 * setExtent set the extents, and setGeometry places the visible children in passes, each edge pass
 * shrinking the free rectangle that later passes and the client fill. Items added through addItem
 * dock as Client with extent 0.
 */
#include "app/DockLayout.h"

#include <QWidget>

#include <algorithm>

namespace bildsiegel {

DockLayout::DockLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

DockLayout::~DockLayout() {
    // Deleting a QWidgetItem leaves its widget alive; the widgets stay children of the parent.
    for (const Entry& e : items_) delete e.item;
}

void DockLayout::addWidget(QWidget* widget, Dock dock) {
    addChildWidget(widget);
    // Left and right docks measure width, all others height: a 200 x 30 bar docked Top gets extent
    // 30.
    const bool across = dock == Dock::Left || dock == Dock::Right;
    items_.append({new QWidgetItem(widget), dock, across ? widget->width() : widget->height()});
    invalidate();
}

void DockLayout::setExtent(QWidget* widget, int extent) {
    for (Entry& e : items_) {
        // A negative extent is clamped to 0.
        if (e.item->widget() == widget) e.extent = std::max(0, extent);
    }
    // Also when the parent is squeezed to nothing, so the extent is right once it grows.
    if (QWidget* parent = parentWidget()) setGeometry(parent->contentsRect());
}

int DockLayout::extent(const QWidget* widget) const {
    for (const Entry& e : items_) {
        if (e.item->widget() == widget) return e.extent;
    }
    // A widget not in the layout reports 0.
    return 0;
}

void DockLayout::addItem(QLayoutItem* item) { items_.append({item, Dock::Client, 0}); }

QLayoutItem* DockLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index].item : nullptr;
}

QLayoutItem* DockLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index).item;
}

QSize DockLayout::sizeHint() const {
    QSize hint;
    for (const Entry& e : items_) {
        if (const QWidget* w = e.item->widget()) hint = hint.expandedTo(w->size());
    }
    return hint;
}

void DockLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    int left = rect.left(), top = rect.top();
    // The right and bottom edges are exclusive: a rect at 0,0 sized 800 x 600 gives right 800 and
    // bottom 600.
    int right = rect.left() + rect.width(), bottom = rect.top() + rect.height();
    // Top and bottom docks take the full width first, so the side docks fit between them, and
    // Client gets what is left.
    for (Dock pass : {Dock::Top, Dock::Bottom, Dock::Left, Dock::Right, Dock::Client}) {
        for (const Entry& e : items_) {
            QWidget* w = e.item->widget();
            // Hidden children take no space, so the others close up.
            if (e.dock != pass || !w || w->isHidden()) continue;
            const int width = std::max(0, right - left);
            const int height = std::max(0, bottom - top);
            switch (pass) {
            case Dock::Top: {
                // The extent is cut here, not stored: in 50 free pixels a 70-pixel top bar gets
                // 50, and later top or bottom docks get 0.
                const int h = std::min(e.extent, height);
                w->setGeometry(left, top, width, h);
                top += h;
                break;
            }
            case Dock::Bottom: {
                const int h = std::min(e.extent, height);
                w->setGeometry(left, bottom - h, width, h);
                bottom -= h;
                break;
            }
            case Dock::Left: {
                const int wd = std::min(e.extent, width);
                w->setGeometry(left, top, wd, height);
                left += wd;
                break;
            }
            case Dock::Right: {
                const int wd = std::min(e.extent, width);
                w->setGeometry(right - wd, top, wd, height);
                right -= wd;
                break;
            }
            case Dock::Client:
                w->setGeometry(left, top, width, height);
                break;
            }
        }
    }
}

}  // namespace bildsiegel
