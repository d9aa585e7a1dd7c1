#pragma once
// Which of the chosen photographs the watermark page shows, and the words for it. Kept
// apart from the page so the stepping rule can be checked without a window.

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace bildsiegel {

class PhotoStepper {
    Q_DECLARE_TR_FUNCTIONS(PhotoStepper)
public:
    // Starts again at the first photograph.
    void setPhotos(const QStringList& photos);
    const QStringList& photos() const { return photos_; }
    int count() const { return int(photos_.size()); }
    // 0-based; 0 while there are none.
    int index() const { return index_; }
    // The full path of the photograph shown; empty while there are none.
    QString current() const;

    // One step forward or back. Past the last photograph comes the first again (and before
    // the first the last), as in an image viewer: a quick look at both ends of a long
    // choice is one step. False when nothing changed (fewer than two photographs).
    bool next();
    bool previous();
    bool canStep() const { return count() > 1; }

    // "Foto 3 von 48".
    QString caption() const;

private:
    bool step(int delta);

    QStringList photos_;
    int index_ = 0;
};

}  // namespace bildsiegel
