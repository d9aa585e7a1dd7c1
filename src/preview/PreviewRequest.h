#pragma once
// One request for a preview rendering: a snapshot taken on the UI thread, so the
// rendering never reads a control or a global.

#include "batch/MarkChoice.h"
#include "imaging/Rights.h"

#include <QString>

#include <vector>

namespace bildsiegel {

struct PreviewRequest {
    // In laying order; a file already given its default (EffectiveWatermarkPath), a text
    // filled from the photograph in view.
    std::vector<MarkChoice> marks;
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
