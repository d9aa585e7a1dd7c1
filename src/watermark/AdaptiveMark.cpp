/*
 * Places and blends a picture mark in whichever variant stands out more against the photograph.
 * ComposeAdapted flattens the photograph, then PlaceAdapted measures the pixels under the light
 * variant's footprint, picks light or dark by luminance, and places that variant and its plate
 * from the variant's own cache. BlendAdapted then draws the plate first and the mark over it. The
 * luminance of both variants is measured once, when the AdaptiveMark is built.
 */
#include "watermark/AdaptiveMark.h"

#include "watermark/DarkVariant.h"

namespace bildsiegel {

namespace {

// Without `adapt` the dark cache gets an empty image and is never chosen. A given dark image is
// used as it is; otherwise it is derived from the light pixels, which must still be unmoved here.
Image DarkOf(const Image& light, Image dark, bool adapt) {
    if (!adapt)
        return {};
    return dark.empty() ? DeriveDarkVariant(light.view()) : std::move(dark);
}

}  // namespace

// Members start in declaration order, so dark_ (declared before light_) is built from `light`
// before light_ takes its pixels.
AdaptiveMark::AdaptiveMark(Image light, Image dark, bool adapt, std::optional<PlateStyle> plate)
    : adapt_(adapt),
      plate_(plate),
      dark_(DarkOf(light, std::move(dark), adapt)),
      light_(std::move(light)),
      lightLuminance_(MeasureMark(light_.watermark().view()).luminance()),
      darkLuminance_(MeasureMark(dark_.watermark().view()).luminance()) {}

std::shared_ptr<const PreparedWatermark> PlaceLightVariant(AdaptiveMark& mark, Size photo,
                                                           const WatermarkSettings& settings,
                                                           const ColourConversion* colours) {
    return mark.cache(MarkVariant::Light).prepared(photo, settings, colours);
}

AdaptedPlacement PlaceAdapted(AdaptiveMark& mark, const LinearSums& under, Size photo,
                              const WatermarkSettings& settings, const ColourConversion* colours) {
    AdaptedPlacement placed;
    // Without adapting, the variant stays Light and `under` is never read.
    if (mark.adapts())
        placed.variant = ChooseVariant(under, mark.luminance(MarkVariant::Light), mark.luminance(MarkVariant::Dark));
    placed.mark = mark.cache(placed.variant).prepared(photo, settings, colours);
    if (mark.plate())
        placed.plate = PreparePlate(*placed.mark, *mark.plate(), placed.variant);
    return placed;
}

AdaptedPlacement PlaceAdapted(AdaptiveMark& mark, const ImageView& photo, const WatermarkSettings& settings,
                              const ColourConversion* colours) {
    LinearSums under;
    // The light variant is placed in its cache here, so choosing Light below reuses that placement
    // rather than fitting it again.
    if (mark.adapts())
        under = MeasureFootprint(photo, *PlaceLightVariant(mark, photo.size(), settings, colours));
    return PlaceAdapted(mark, under, photo.size(), settings, colours);
}

void BlendAdapted(ImageView photo, const AdaptedPlacement& placed, int visibility) {
    // The plate goes first at full weight so that it lies beneath the mark; an empty plate layer
    // blends nothing.
    BlendWatermark(photo, placed.plate, 255);
    if (placed.mark)
        BlendWatermark(photo, *placed.mark, visibility);
}

AdaptedPlacement ComposeAdapted(ImageView& photo, AdaptiveMark& mark, const WatermarkSettings& settings,
                                Bgr background, const ColourConversion* colours) {
    if (photo.empty())
        return {};
    // Flattening comes before measuring, so the choice and the blend both see the same opaque
    // pixels; a photograph is flattened even when the mark turns out empty.
    if (photo.hasAlpha)
        FlattenOverBackground(photo, background);
    if (mark.cache(MarkVariant::Light).watermark().empty())
        return {};
    AdaptedPlacement placed = PlaceAdapted(mark, photo, settings, colours);
    BlendAdapted(photo, placed, settings.visibility);
    return placed;
}

}  // namespace bildsiegel
