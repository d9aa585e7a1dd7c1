#pragma once
// One request for a preview rendering: a snapshot taken on the UI thread, so the
// rendering never reads a control or a global.

#include "imaging/Rights.h"
#include "textmark/TextMark.h"
#include "watermark/WatermarkSettings.h"

#include <QString>

#include <optional>

namespace bildsiegel {

struct PreviewRequest {
    WatermarkSettings settings;
    QString watermarkPath;  // already given its default (EffectiveWatermarkPath)
    // When set, this text is laid on instead of the watermark file, filled from the
    // photograph in view.
    std::optional<textmark::TextMark> textMark;
    // The run's rights: the text's {Fotograf} and {Copyright} take them where the
    // photograph says nothing, as the run will.
    imaging::Rights rights;
    int photoCount = 0;     // number of chosen photographs, for the button caption
    bool reload = false;    // read the first chosen photograph again (the page's reload)
    QString photoPath;      // the first chosen photograph; needed when reloading
};

// Folds a request that was waiting into the newer one that replaces it: a reload asked
// for by either still happens, with the newer photograph when the newer one names one.
inline PreviewRequest Supersede(const PreviewRequest& waiting, PreviewRequest newer) {
    if (waiting.reload && !newer.reload) {
        newer.reload = true;
        if (newer.photoPath.isEmpty())
            newer.photoPath = waiting.photoPath;
    }
    return newer;
}

}  // namespace bildsiegel
