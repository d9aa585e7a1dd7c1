#pragma once
// The time left of a run, from the pixels done rather than the photographs done: one
// 50-megapixel HEIC takes as long as a hundred small JPEGs, and a photograph under way
// for minutes must show the estimate growing, not the one made when the last one ended.
// Pure, so the figures can be checked without a run.

#include <QtGlobal>

#include <optional>

namespace bildsiegel {

struct RunPace {
    qint64 totalPixels = 0;
    qint64 donePixels = 0;         // of the photographs finished
    qint64 inFlightPixels = 0;     // of the photographs started and not finished
    qint64 lastFinishedAtMs = 0;   // run time when the last photograph finished
};

// Seconds left at run time `nowMs`, rounded up; nothing while too little is done to say.
// The photographs under way are taken to progress at the pace so far, never beyond their
// own size: one that takes longer than that pace lowers it, and the time left grows.
std::optional<qint64> SecondsLeft(const RunPace& pace, qint64 nowMs);

}  // namespace bildsiegel
