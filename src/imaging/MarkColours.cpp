#include "imaging/MarkColours.h"

#include <lcms2.h>

#include <QCryptographicHash>
#include <QLoggingCategory>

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

// What a conversion does with Little CMS's four output bytes (or, without a transform,
// with the sRGB pixel): the photograph's numbers for the engine's B, G and R places.
enum class Arrange {
    Bgr,             // an RGB photograph's B,G,R
    CmyOfCmyk,       // C,M,Y of Little CMS's C,M,Y,K
    BlackOfCmyk,     // K of Little CMS's C,M,Y,K, in all three places
    NaiveCmy,        // C,M,Y from sRGB by the naive formula
    NaiveBlack,      // K from sRGB by the naive formula
    NaiveCmyInverted,
    NaiveBlackInverted,
};

// The naive CMYK of an sRGB colour, as viewers read an untagged CMYK photograph back:
// R = (255 - C)(255 - K) / 255, and so on; K takes all it can.
void NaiveCmyk(int r, int g, int b, int cmyk[4]) {
    const int most = std::max({r, g, b});
    cmyk[3] = 255 - most;
    const int colour[3] = {r, g, b};
    for (int i = 0; i < 3; ++i)
        cmyk[i] = most == 0 ? 0 : 255 - (colour[i] * 255 + most / 2) / most;
}

std::uint32_t Arranged(std::uint32_t pixel, Arrange arrange) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &pixel, 4);
    switch (arrange) {
    case Arrange::Bgr:
    case Arrange::CmyOfCmyk:
        return pixel;
    case Arrange::BlackOfCmyk:
        bytes[0] = bytes[1] = bytes[2] = bytes[3];
        break;
    case Arrange::NaiveCmy:
    case Arrange::NaiveBlack:
    case Arrange::NaiveCmyInverted:
    case Arrange::NaiveBlackInverted: {
        int cmyk[4];
        NaiveCmyk(bytes[2], bytes[1], bytes[0], cmyk);
        const bool inverted = arrange == Arrange::NaiveCmyInverted || arrange == Arrange::NaiveBlackInverted;
        const bool black = arrange == Arrange::NaiveBlack || arrange == Arrange::NaiveBlackInverted;
        for (int i = 0; i < 3; ++i) {
            const int value = black ? cmyk[3] : cmyk[i];
            bytes[i] = std::uint8_t(inverted ? 255 - value : value);
        }
        break;
    }
    }
    std::memcpy(&pixel, bytes, 4);
    return pixel;
}

class LcmsConversion final : public ColourConversion {
public:
    // `transform` (may be null: the pixels are sRGB already) is owned.
    LcmsConversion(cmsHTRANSFORM transform, Arrange arrange, std::string key)
        : transform_(transform), arrange_(arrange), key_(std::move(key)) {}
    ~LcmsConversion() override {
        if (transform_)
            cmsDeleteTransform(transform_);
    }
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
            if (transform_ && runs > 0)
                cmsDoTransform(transform_, firsts.data(), firsts.data(), cmsUInt32Number(runs));
            if (arrange_ != Arrange::Bgr)
                for (std::size_t i = 0; i < runs; ++i)
                    firsts[i] = Arranged(firsts[i], arrange_);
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
    Arrange arrange_;
    std::string key_;
};

Q_LOGGING_CATEGORY(lcColours, "bildsiegel.jpeg", QtInfoMsg)  // the path log, where a photograph's way is told

// Little CMS reports parse errors through a global handler; the callers say what failed.
void QuietLcms() {
    static const bool quiet = [] {
        cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
        return true;
    }();
    (void)quiet;
}

Profile OpenProfile(const QByteArray& icc) {
    QuietLcms();
    return Profile(icc.isEmpty() ? nullptr : cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
}

// The watermark's profile: sRGB when it has none, or one Little CMS cannot read as RGB.
Profile MarkProfile(const QByteArray& icc) {
    Profile mark = OpenProfile(icc);
    if (mark && cmsGetColorSpace(mark.get()) != cmsSigRgbData)
        mark.reset();
    if (!mark && !icc.isEmpty())
        qCDebug(lcColours) << "the watermark's colour profile cannot be read; it is taken as sRGB";
    if (!mark)
        mark.reset(cmsCreate_sRGBProfile());
    return mark;
}

Profile SavedAndOpened(cmsHPROFILE profile, QByteArray* bytes) {
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile, nullptr, &size) || size == 0) {
        if (profile)
            cmsCloseProfile(profile);
        return {};
    }
    QByteArray saved(qsizetype(size), Qt::Uninitialized);
    cmsSaveProfileToMem(profile, saved.data(), &size);
    if (bytes)
        *bytes = saved;
    return Profile(profile);
}

// Builds the RGB equivalent of an open grey profile (see RgbProfileForGrey).
Profile RgbForGrey(cmsHPROFILE grey, QByteArray* bytes) {
    cmsToneCurve* owned = nullptr;
    const cmsToneCurve* curve = static_cast<const cmsToneCurve*>(cmsReadTag(grey, cmsSigGrayTRCTag));
    if (!curve) {
        // A grey profile made of tables: its tone curve sampled through Little CMS.
        cmsHPROFILE xyz = cmsCreateXYZProfile();
        const cmsHTRANSFORM toXyz = cmsCreateTransform(grey, TYPE_GRAY_16, xyz, TYPE_XYZ_DBL,
                                                       INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
        cmsCloseProfile(xyz);
        if (!toXyz)
            return {};
        constexpr int kSamples = 1024;
        std::vector<cmsUInt16Number> in(kSamples);
        std::vector<cmsCIEXYZ> out(kSamples);
        for (int i = 0; i < kSamples; ++i)
            in[size_t(i)] = cmsUInt16Number((i * 65535 + (kSamples - 1) / 2) / (kSamples - 1));
        cmsDoTransform(toXyz, in.data(), out.data(), kSamples);
        cmsDeleteTransform(toXyz);
        const double white = out.back().Y > 0 ? out.back().Y : 1.0;
        std::vector<cmsFloat32Number> values(kSamples);
        for (int i = 0; i < kSamples; ++i)
            values[size_t(i)] = cmsFloat32Number(std::clamp(out[size_t(i)].Y / white, 0.0, 1.0));
        owned = cmsBuildTabulatedToneCurveFloat(nullptr, kSamples, values.data());
        curve = owned;
    }
    if (!curve)
        return {};
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE srgb{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curves[3] = {const_cast<cmsToneCurve*>(curve), const_cast<cmsToneCurve*>(curve),
                               const_cast<cmsToneCurve*>(curve)};
    cmsHPROFILE rgb = cmsCreateRGBProfile(&d65, &srgb, curves);
    if (owned)
        cmsFreeToneCurve(owned);
    if (rgb) {
        if (cmsMLU* description = cmsMLUalloc(nullptr, 1)) {
            cmsMLUsetASCII(description, "en", "US", "Grey profile on sRGB primaries");
            cmsWriteTag(rgb, cmsSigProfileDescriptionTag, description);
            cmsMLUfree(description);
        }
    }
    return SavedAndOpened(rgb, bytes);
}

// The profile a photograph's R,G,B numbers are in: its own RGB profile, or the RGB
// equivalent of its grey one. Null (with a debug line) for anything else.
Profile PhotoRgbProfile(const QByteArray& icc) {
    Profile photo = OpenProfile(icc);
    if (photo && cmsGetColorSpace(photo.get()) == cmsSigGrayData)
        photo = RgbForGrey(photo.get(), nullptr);
    else if (photo && cmsGetColorSpace(photo.get()) != cmsSigRgbData)
        photo.reset();
    if (!photo)
        qCDebug(lcColours) << "the photograph's colour profile cannot be read as RGB or grey; the mark goes on unconverted";
    return photo;
}

cmsHTRANSFORM MarkTransform(cmsHPROFILE mark, cmsHPROFILE photo, cmsUInt32Number photoFormat) {
    // NOCACHE: the one-pixel cache of a transform is not safe with several threads.
    const cmsHTRANSFORM transform = cmsCreateTransform(mark, TYPE_BGRA_8, photo, photoFormat, INTENT_RELATIVE_COLORIMETRIC,
                                                       cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE);
    if (!transform)
        qCDebug(lcColours) << "no conversion between the watermark's and the photograph's colour profiles; the mark "
                              "goes on unconverted";
    return transform;
}

bool IsSrgb(const QByteArray& icc) {
    return QColorSpace::fromIccProfile(icc) == QColorSpace(QColorSpace::SRgb);
}

std::shared_ptr<const ColourConversion> MakeRgbConversion(const QByteArray& photoIcc, const QByteArray& markIcc,
                                                          const std::string& key) {
    const Profile photo = PhotoRgbProfile(photoIcc);
    // Asked of Qt only for a profile Little CMS reads: Qt warns on stderr about the others.
    if (!photo || IsSrgb(photoIcc))
        return nullptr;
    const Profile mark = MarkProfile(markIcc);
    const cmsHTRANSFORM transform = MarkTransform(mark.get(), photo.get(), TYPE_BGRA_8);
    return transform ? std::make_shared<const LcmsConversion>(transform, Arrange::Bgr, key) : nullptr;
}

std::shared_ptr<const ColourConversion> MakeCmykConversion(const QByteArray& photoIcc, const QByteArray& markIcc,
                                                           bool inverted, CmykPart part, const std::string& key) {
    Profile photo = OpenProfile(photoIcc);
    if (photo && cmsGetColorSpace(photo.get()) != cmsSigCmykData)
        photo.reset();
    if (photo) {
        const Profile mark = MarkProfile(markIcc);
        if (const cmsHTRANSFORM transform =
                MarkTransform(mark.get(), photo.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8))
            return std::make_shared<const LcmsConversion>(
                transform, part == CmykPart::Cmy ? Arrange::CmyOfCmyk : Arrange::BlackOfCmyk, key);
    } else if (!photoIcc.isEmpty() && part == CmykPart::Cmy) {
        qCDebug(lcColours) << "the photograph's colour profile cannot be read as CMYK; the mark goes on by the naive "
                              "formula";
    }
    // Without a profile the photograph is seen as viewers show an untagged CMYK file: by
    // the naive formula, which no press profile Little CMS could make stands in for.
    cmsHTRANSFORM toSrgb = nullptr;
    if (!markIcc.isEmpty()) {
        const Profile mark = MarkProfile(markIcc);
        const Profile srgb(cmsCreate_sRGBProfile());
        toSrgb = MarkTransform(mark.get(), srgb.get(), TYPE_BGRA_8);
    }
    const Arrange arrange = part == CmykPart::Cmy ? (inverted ? Arrange::NaiveCmyInverted : Arrange::NaiveCmy)
                                                  : (inverted ? Arrange::NaiveBlackInverted : Arrange::NaiveBlack);
    return std::make_shared<const LcmsConversion>(toSrgb, arrange, key);
}

std::string KeyOf(const QByteArray& photoIcc, const QByteArray& markIcc, const char* variant) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(photoIcc);
    hash.addData(QByteArrayView("|"));
    hash.addData(markIcc);
    hash.addData(QByteArrayView("|"));
    hash.addData(QByteArrayView(variant));
    return hash.result().toHex().toStdString();
}

// A batch meets the same profile photo after photo; a transform takes milliseconds.
template <typename Make>
std::shared_ptr<const ColourConversion> Shared(const std::string& key, Make make) {
    static std::mutex mutex;
    static std::list<std::pair<std::string, std::shared_ptr<const ColourConversion>>> recent;
    std::lock_guard lock(mutex);
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (it->first == key) {
            recent.splice(recent.begin(), recent, it);
            return it->second;
        }
    }
    std::shared_ptr<const ColourConversion> conversion = make();
    recent.emplace_front(key, conversion);  // a failed one too: its note is said once
    if (recent.size() > 8)
        recent.pop_back();
    return conversion;
}

}  // namespace

std::string WatermarkProfileOf(const QColorSpace& watermark) {
    if (!watermark.isValid() || watermark == QColorSpace(QColorSpace::SRgb))
        return {};
    return watermark.iccProfile().toStdString();
}

std::shared_ptr<const ColourConversion> MarkConversionFor(const QByteArray& photoIcc, const std::string& watermarkIcc) {
    const QByteArray markIcc = QByteArray::fromStdString(watermarkIcc);
    if (photoIcc.isEmpty() || photoIcc == markIcc)
        return nullptr;
    const std::string key = KeyOf(photoIcc, markIcc, "rgb");
    return Shared(key, [&] { return MakeRgbConversion(photoIcc, markIcc, key); });
}

std::shared_ptr<const ColourConversion> MarkConversionFor(const QColorSpace& photo, const std::string& watermarkIcc) {
    return photo.isValid() ? MarkConversionFor(photo.iccProfile(), watermarkIcc) : nullptr;
}

std::shared_ptr<const ColourConversion> MarkCmykConversionFor(const QByteArray& photoIcc, const std::string& watermarkIcc,
                                                              bool inverted, CmykPart part) {
    const QByteArray markIcc = QByteArray::fromStdString(watermarkIcc);
    const char* variant = part == CmykPart::Cmy ? (inverted ? "cmy-inverted" : "cmy") : (inverted ? "k-inverted" : "k");
    const std::string key = KeyOf(photoIcc, markIcc, variant);
    return Shared(key, [&] { return MakeCmykConversion(photoIcc, markIcc, inverted, part, key); });
}

CmykToSrgb::CmykToSrgb(const QByteArray& photoIcc, bool inverted, bool tell) : inverted_(inverted) {
    Profile photo = OpenProfile(photoIcc);
    if (photo && cmsGetColorSpace(photo.get()) == cmsSigCmykData) {
        const Profile srgb(cmsCreate_sRGBProfile());
        transform_ = cmsCreateTransform(photo.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb.get(), TYPE_BGRA_8,
                                        INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE);
    }
    if (!transform_ && !photoIcc.isEmpty() && tell)
        qCDebug(lcColours) << "the CMYK photograph's colour profile cannot be read; its colours follow the naive formula";
}

CmykToSrgb::~CmykToSrgb() {
    if (transform_)
        cmsDeleteTransform(transform_);
}

void CmykToSrgb::convert(const std::uint8_t* cmyk, std::uint8_t* bgra, int count) const {
    if (transform_) {
        cmsDoTransform(transform_, cmyk, bgra, cmsUInt32Number(count));
        for (int i = 0; i < count; ++i)
            bgra[4 * i + 3] = 255;
        return;
    }
    for (int i = 0; i < count; ++i) {
        int v[4];
        for (int c = 0; c < 4; ++c)
            v[c] = inverted_ ? cmyk[4 * i + c] : 255 - cmyk[4 * i + c];  // 255: no ink
        const int r = (v[0] * v[3] + 127) / 255, g = (v[1] * v[3] + 127) / 255, b = (v[2] * v[3] + 127) / 255;
        bgra[4 * i] = std::uint8_t(b);
        bgra[4 * i + 1] = std::uint8_t(g);
        bgra[4 * i + 2] = std::uint8_t(r);
        bgra[4 * i + 3] = 255;
    }
}

bool ConvertIntoSrgb(QImage& image, const QByteArray& icc) {
    const Profile photo = OpenProfile(icc);
    if (!photo || cmsGetColorSpace(photo.get()) != cmsSigRgbData ||
        (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32))
        return false;
    const Profile srgb(cmsCreate_sRGBProfile());
    const cmsHTRANSFORM transform =
        cmsCreateTransform(photo.get(), TYPE_BGRA_8, srgb.get(), TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC,
                           cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA);
    if (!transform)
        return false;
    for (int y = 0; y < image.height(); ++y)
        cmsDoTransform(transform, image.scanLine(y), image.scanLine(y), cmsUInt32Number(image.width()));
    cmsDeleteTransform(transform);
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return true;
}

bool IsReadableProfileOf(const QByteArray& icc, const char model[4]) {
    const Profile profile = OpenProfile(icc);
    if (!profile)
        return false;
    const cmsColorSpaceSignature space = cmsGetColorSpace(profile.get());
    char name[4] = {char(space >> 24), char(space >> 16), char(space >> 8), char(space)};
    return std::memcmp(name, model, 4) == 0;
}

QByteArray RgbProfileForGrey(const QByteArray& greyIcc) {
    const Profile grey = OpenProfile(greyIcc);
    if (!grey || cmsGetColorSpace(grey.get()) != cmsSigGrayData)
        return {};
    QByteArray bytes;
    RgbForGrey(grey.get(), &bytes);
    return bytes;
}

}  // namespace bildsiegel::imaging
