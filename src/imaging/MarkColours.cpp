#include "imaging/MarkColours.h"

#include <lcms2.h>

#include <QCryptographicHash>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <utility>
#include <vector>

namespace bildsiegel::imaging {

namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

class LcmsConversion final : public ColourConversion {
public:
    LcmsConversion(cmsHTRANSFORM transform, std::string key) : transform_(transform), key_(std::move(key)) {}
    ~LcmsConversion() override { cmsDeleteTransform(transform_); }
    LcmsConversion(const LcmsConversion&) = delete;
    LcmsConversion& operator=(const LcmsConversion&) = delete;

    const std::string& key() const override { return key_; }
    void convert(const ImageView& pixels) const override {
        // A watermark is mostly runs of one colour, across and down: a pixel whose colour
        // equals the one above keeps that pixel's result, one equal to its left neighbour
        // takes that one's, and only the rest go through Little CMS (in one call per row).
        // Blocks of pixels that all equal the row above are passed over in one vectorised
        // test. B,G,R,A in and out; alpha stays as it is.
        const auto width = std::size_t(pixels.width);
        if (width == 0)
            return;
        std::uint32_t colourMask = 0;  // the B,G,R bytes of a pixel read as one word
        std::memcpy(&colourMask, "\xFF\xFF\xFF\x00", 4);
        constexpr std::size_t kBlock = 16;
        std::vector<std::uint32_t> source(width), above(width), converted(width);
        std::vector<std::uint32_t> firsts(width), waiting(width), waitingRun(width);
        for (int y = 0; y < pixels.height; ++y) {
            std::uint8_t* row = pixels.row(y);
            std::memcpy(source.data(), row, 4 * width);
            std::size_t runs = 0, waits = 0;
            std::uint32_t leftColour = ~std::uint32_t(0);  // no masked colour looks like this
            bool leftWaiting = false;  // the left neighbour's result comes from firsts[runs - 1]
            for (std::size_t x = 0; x < width; x += kBlock) {
                const std::size_t end = std::min(x + kBlock, width);
                if (y > 0) {
                    std::uint32_t differences = 0;
                    for (std::size_t k = x; k < end; ++k)
                        differences |= source[k] ^ above[k];
                    if ((differences & colourMask) == 0) {
                        leftColour = source[end - 1] & colourMask;
                        leftWaiting = false;
                        continue;
                    }
                }
                for (std::size_t k = x; k < end; ++k) {
                    const std::uint32_t colour = source[k] & colourMask;
                    if (y > 0 && colour == (above[k] & colourMask)) {
                        leftColour = colour;
                        leftWaiting = false;
                    } else if (colour == leftColour && !leftWaiting) {
                        converted[k] = converted[k - 1];
                    } else {
                        if (colour != leftColour) {
                            firsts[runs++] = source[k];
                            leftColour = colour;
                            leftWaiting = true;
                        }
                        waiting[waits] = std::uint32_t(k);
                        waitingRun[waits++] = std::uint32_t(runs - 1);
                    }
                }
            }
            cmsDoTransform(transform_, firsts.data(), firsts.data(), cmsUInt32Number(runs));
            for (std::size_t i = 0; i < waits; ++i)
                converted[waiting[i]] = firsts[waitingRun[i]] & colourMask;
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint32_t pixel = (source[x] & ~colourMask) | converted[x];
                std::memcpy(row + 4 * x, &pixel, 4);
            }
            std::swap(source, above);
        }
    }

private:
    cmsHTRANSFORM transform_;
    std::string key_;
};

// Little CMS reports parse errors through a global handler; the callers say what failed.
void QuietLcms() {
    static const bool quiet = [] {
        cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
        return true;
    }();
    (void)quiet;
}

Profile OpenProfile(const QByteArray& icc, const char* whose) {
    if (icc.isEmpty())
        return Profile(cmsCreate_sRGBProfile());
    Profile profile(cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
    if (profile && cmsGetColorSpace(profile.get()) != cmsSigRgbData)
        profile.reset();
    if (!profile)
        std::fprintf(stderr, "bildsiegel: das Farbprofil %s kann nicht gelesen werden; es wird wie ohne Profil "
                             "behandelt.\n", whose);
    return profile;
}

std::shared_ptr<const ColourConversion> MakeConversion(const QByteArray& photoIcc, const QByteArray& markIcc,
                                                       const std::string& key) {
    QuietLcms();
    const Profile photo = OpenProfile(photoIcc, "des Fotos");
    if (!photo)
        return nullptr;
    Profile mark = OpenProfile(markIcc, "des Bildsiegels");
    if (!mark)
        mark.reset(cmsCreate_sRGBProfile());  // a watermark without a usable profile is sRGB
    // NOCACHE: the one-pixel cache of a transform is not safe with several threads.
    const cmsHTRANSFORM transform =
        cmsCreateTransform(mark.get(), TYPE_BGRA_8, photo.get(), TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC,
                           cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE);
    if (!transform) {
        std::fprintf(stderr, "bildsiegel: zwischen den Farbprofilen von Foto und Bildsiegel kann nicht umgerechnet "
                             "werden; das Bildsiegel wird ohne Umrechnung aufgelegt.\n");
        return nullptr;
    }
    return std::make_shared<const LcmsConversion>(transform, key);
}

bool IsSrgb(const QColorSpace& space) {
    return space == QColorSpace(QColorSpace::SRgb);
}

}  // namespace

std::string WatermarkProfileOf(const QColorSpace& watermark) {
    if (!watermark.isValid() || IsSrgb(watermark))
        return {};
    return watermark.iccProfile().toStdString();
}

std::shared_ptr<const ColourConversion> MarkConversionFor(const QColorSpace& photo, const std::string& watermarkIcc) {
    if (!photo.isValid() || IsSrgb(photo))
        return nullptr;
    const QByteArray photoIcc = photo.iccProfile();
    const QByteArray markIcc = QByteArray::fromStdString(watermarkIcc);
    if (photoIcc.isEmpty() || photoIcc == markIcc)
        return nullptr;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(photoIcc);
    hash.addData(QByteArrayView("|"));
    hash.addData(markIcc);
    const std::string key = hash.result().toHex().toStdString();

    // A batch meets the same profile photo after photo; a transform takes milliseconds.
    static std::mutex mutex;
    static std::list<std::pair<std::string, std::shared_ptr<const ColourConversion>>> recent;
    std::lock_guard lock(mutex);
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (it->first == key) {
            recent.splice(recent.begin(), recent, it);
            return it->second;
        }
    }
    std::shared_ptr<const ColourConversion> conversion = MakeConversion(photoIcc, markIcc, key);
    recent.emplace_front(key, conversion);  // a failed one too: its note is said once
    if (recent.size() > 8)
        recent.pop_back();
    return conversion;
}

}  // namespace bildsiegel::imaging
