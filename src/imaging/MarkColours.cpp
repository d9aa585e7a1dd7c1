#include "imaging/MarkColours.h"

#include <lcms2.h>

#include <QCryptographicHash>

#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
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
        // A watermark is mostly runs of one colour: only the first pixel of each run goes
        // through Little CMS (in one call per row), the rest copy its result. B,G,R,A in
        // and out; alpha stays as it is.
        std::vector<std::uint8_t> firsts(std::size_t(pixels.width) * 4);
        std::vector<int> runStart(std::size_t(pixels.width));
        for (int y = 0; y < pixels.height; ++y) {
            std::uint8_t* row = pixels.row(y);
            int runs = 0;
            for (int x = 0; x < pixels.width; ++x) {
                const std::uint8_t* p = row + 4 * x;
                if (x > 0 && std::memcmp(p, p - 4, 3) == 0)
                    continue;
                std::memcpy(firsts.data() + 4 * runs, p, 4);
                runStart[std::size_t(runs++)] = x;
            }
            cmsDoTransform(transform_, firsts.data(), firsts.data(), cmsUInt32Number(runs));
            for (int r = 0; r < runs; ++r) {
                const int end = r + 1 < runs ? runStart[std::size_t(r + 1)] : pixels.width;
                for (int x = runStart[std::size_t(r)]; x < end; ++x)
                    std::memcpy(row + 4 * x, firsts.data() + 4 * r, 3);
            }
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
