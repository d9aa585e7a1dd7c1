#include "imaging/WatermarkFile.h"

#include "imaging/EngineView.h"
#include "imaging/ImageReader.h"
#include "imaging/MarkColours.h"

#include <QDir>

namespace bildsiegel::imaging {

bool LoadWatermark(const QString& path, Image& watermark, QString& error, std::string* colourProfile) {
    LoadedImage loaded = ReadImage(path);
    if (!loaded.result || !ViewableAsEngineImage(loaded.image)) {
        const QString reason = loaded.result ? QStringLiteral("Das Bild kann nicht gelesen werden.") : loaded.result.message;
        error = QStringLiteral("Das Bildsiegel „%1“ kann nicht gelesen werden: %2")
                    .arg(QDir::toNativeSeparators(path), reason);
        return false;
    }
    if (colourProfile)
        *colourProfile = WatermarkProfileOf(loaded.image.colorSpace());
    watermark = Image::copyOf(ViewOf(loaded.image));
    if (watermark.empty()) {
        error = QStringLiteral("Das Bildsiegel „%1“ ist zu groß für den Arbeitsspeicher.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

}  // namespace bildsiegel::imaging
