/*
 * Holds the chosen photographs and a position in them that wraps around at both ends.
 */
#include "app/PhotoStepper.h"

namespace bildsiegel {

void PhotoStepper::setPhotos(const QStringList& photos) {
    photos_ = photos;
    index_ = 0;
}

QString PhotoStepper::current() const { return photos_.isEmpty() ? QString() : photos_.at(index_); }

bool PhotoStepper::next() { return step(1); }

bool PhotoStepper::previous() { return step(-1); }

bool PhotoStepper::step(int delta) {
    if (!canStep()) return false;
    // Adding count() keeps the operand non-negative: at index 0 of 5, stepping back gives (0 - 1 +
    // 5) % 5 = 4.
    index_ = (index_ + delta + count()) % count();
    return true;
}

QString PhotoStepper::caption() const {
    if (photos_.isEmpty()) return QString();
    return tr("Foto %1 von %2").arg(index_ + 1).arg(count());
}

}  // namespace bildsiegel
