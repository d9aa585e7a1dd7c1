/*
 * Decodes and encodes HEIF and AVIF through libheif, and reads their colour and metadata blocks.
 * Every libheif object is held in a unique_ptr with its libheif release function. DecodeHeif and
 * ReadHeifMetadata sniff the first 64 bytes, then OpenContext reads the whole buffer without
 * copying and returns the primary handle, so the QByteArray must outlive the context. Decoding
 * picks a colour space from the ICC profile or the nclx box, may use a thumbnail that is large
 * enough, and converts to ARGB32 or RGB32. EncodeHeif builds a libheif image from 8-bit rows,
 * attaches a colour description and metadata, and collects the written file in memory.
 */
#include "imaging/HeifCodec.h"

#include <libheif/heif.h>

#include <QColorSpace>
#include <QPointF>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace bildsiegel::imaging::detail {

namespace {

// libheif's objects, released on every path.
template <auto Release>
struct Releaser {
    // The release function is a template argument, so each alias below carries no stored deleter.
    template <typename T>
    void operator()(T* object) const { Release(object); }
};
using DecodingOptions = std::unique_ptr<heif_decoding_options, Releaser<heif_decoding_options_free>>;
using EncodingOptions = std::unique_ptr<heif_encoding_options, Releaser<heif_encoding_options_free>>;
using Encoder = std::unique_ptr<heif_encoder, Releaser<heif_encoder_release>>;
using Nclx = std::unique_ptr<heif_color_profile_nclx, Releaser<heif_nclx_color_profile_free>>;
using Context = std::unique_ptr<heif_context, Releaser<heif_context_free>>;
using Handle = std::unique_ptr<heif_image_handle, Releaser<heif_image_handle_release>>;
using HeifImage = std::unique_ptr<heif_image, Releaser<heif_image_release>>;

// libheif's own registration of its built-in codecs, once per process.
void EnsureHeifReady() {
    // A function-local static initialiser runs heif_init only once, even when several threads call
    // this first.
    static const bool ready = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)ready;
}

heif_compression_format CompressionOf(const QByteArray& format) {
    // Every format other than "avif", "heif" included, maps to HEVC.
    return format == "avif" ? heif_compression_AV1 : heif_compression_HEVC;
}

// ISO/IEC 23091-2 transfer characteristics as the nearest curve Qt knows. BT.709 and
// its relatives are shown with the sRGB curve as displays do; HDR curves (PQ, HLG) have
// no Qt counterpart and fall back to sRGB too.
QColorSpace::TransferFunction TransferOf(int transfer, float& gamma) {
    // gamma matters only for the Gamma curve and is reset to 0 for the others. For example, 4
    // gives Gamma 2.2, while 13 or any code not listed gives SRgb.
    gamma = 0.0f;
    switch (transfer) {
    case 8: return QColorSpace::TransferFunction::Linear;
    case 4: gamma = 2.2f; return QColorSpace::TransferFunction::Gamma;
    case 5: gamma = 2.8f; return QColorSpace::TransferFunction::Gamma;
    default: return QColorSpace::TransferFunction::SRgb;
    }
}

// The colour space an nclx box describes; sRGB for the common BT.709 primaries with the
// sRGB (or an unspecified) curve.
QColorSpace ColorSpaceOfNclx(const heif_color_profile_nclx& nclx) {
    const int primaries = nclx.color_primaries;
    const int transfer = nclx.transfer_characteristics;
    // For example, primaries 1 with transfer 13 returns the named sRGB space. Primaries 1 with
    // transfer 8 falls through to sRGB primaries with a linear curve.
    if ((primaries == 1 || primaries == 2) && (transfer == 13 || transfer == 2))
        return QColorSpace(QColorSpace::SRgb);
    if (primaries == 2)  // unspecified primaries: nothing to convert from
        return {};
    float gamma = 0.0f;
    const QColorSpace::TransferFunction curve = TransferOf(transfer, gamma);
    // Qt recognises named primaries only when given by name: libheif's rounded
    // coordinates would make Display P3 a custom space that no longer compares equal.
    if (primaries == 1 || primaries == 12)
        return QColorSpace(primaries == 1 ? QColorSpace::Primaries::SRgb : QColorSpace::Primaries::DciP3D65, curve, gamma);
    // Other primaries are built from the chromaticities libheif reports. An invalid result gives a
    // null space, and the image is then left untagged.
    QColorSpace space(QPointF(nclx.color_primary_white_x, nclx.color_primary_white_y),
                      QPointF(nclx.color_primary_red_x, nclx.color_primary_red_y),
                      QPointF(nclx.color_primary_green_x, nclx.color_primary_green_y),
                      QPointF(nclx.color_primary_blue_x, nclx.color_primary_blue_y), curve, gamma);
    return space.isValid() ? space : QColorSpace();
}

QByteArray RawProfile(const heif_image_handle* handle) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    // Only the two ICC-carrying profile types yield bytes; an nclx-only image gives an empty
    // result here. Profiles over 64 MiB are ignored rather than allocated.
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC)
        return {};
    const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    if (size == 0 || size > (size_t(64) << 20))
        return {};
    QByteArray icc(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok)
        return {};
    return icc;
}

std::optional<HeifNclx> NclxOf(const heif_image_handle* handle, QColorSpace* space = nullptr) {
    heif_color_profile_nclx* raw = nullptr;
    const heif_error error = heif_image_handle_get_nclx_color_profile(handle, &raw);
    Nclx nclx(raw);  // libheif hands over the profile even when it refuses its values
    // The unique_ptr is made before the error test, so the profile is freed on both paths.
    if (error.code != heif_error_Ok || !nclx)
        return std::nullopt;
    if (space)
        *space = ColorSpaceOfNclx(*nclx);
    return HeifNclx{nclx->color_primaries, nclx->transfer_characteristics, nclx->matrix_coefficients,
                    nclx->full_range_flag != 0};
}

// Returns null when reading or getting the primary handle fails, but throws std::bad_alloc when
// the context itself cannot be allocated. `primary` is set only on success.
Context OpenContext(const QByteArray& bytes, Handle& primary) {
    EnsureHeifReady();
    Context context(heif_context_alloc());
    if (!context)
        throw std::bad_alloc();
    // libheif copies nothing; `bytes` outlives the context in every caller.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr)
            .code != heif_error_Ok)
        return {};
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok || !handle)
        return {};
    primary.reset(handle);
    return context;
}

// Decodes one image (primary or thumbnail) into 8-bit interleaved RGB(A) and copies it
// into a QImage of the engine's layout. Null on failure; throws std::bad_alloc.
QImage DecodeToQImage(heif_image_handle* handle, HeifDecodeStatus& failure) {
    // Asks for 8-bit interleaved RGB or RGBA to match the alpha channel, with HDR converted down.
    // A memory error maps to OutOfMemory, and any other decode failure to Damaged.
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    DecodingOptions options(heif_decoding_options_alloc());
    options->convert_hdr_to_8bit = 1;
    options->strict_decoding = 1;  // a damaged file is refused, not patched up
    heif_image* raw = nullptr;
    const heif_error error = heif_decode_image(handle, &raw, heif_colorspace_RGB,
                                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                               options.get());
    HeifImage decoded(raw);
    if (error.code != heif_error_Ok || !decoded) {
        failure = error.code == heif_error_Memory_allocation_error ? HeifDecodeStatus::OutOfMemory
                                                                    : HeifDecodeStatus::Damaged;
        return {};
    }
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    // A bit depth other than 8 would not match the 8-bit QImage formats used to wrap the plane.
    if (!plane || width <= 0 || height <= 0 ||
        heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved) != 8) {
        failure = HeifDecodeStatus::Damaged;
        return {};
    }
    // Naming premultiplied input as such lets convertToFormat produce straight ARGB32 from it.
    const QImage::Format inFile = !alpha ? QImage::Format_RGB888
                                  : heif_image_is_premultiplied_alpha(decoded.get()) ? QImage::Format_RGBA8888_Premultiplied
                                                                                     : QImage::Format_RGBA8888;
    // `wrapped` borrows libheif's plane without copying. Converting to a different format yields
    // an owned image before `decoded` releases the plane on return.
    const QImage wrapped(plane, width, height, stride, inFile);
    QImage image = wrapped.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A null image after a successful decode is taken as a failed allocation.
    if (image.isNull()) {
        failure = HeifDecodeStatus::OutOfMemory;
        return {};
    }
    return image;
}

// The embedded thumbnail when it is at least as large as the reduced image wanted.
QImage ThumbnailOf(heif_image_handle* primary, QSize needed) {
    // Thumbnails are tried in the order libheif lists them. One smaller than `needed` in either
    // dimension, or over 16 million pixels, is skipped, and the first that decodes is returned.
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0)
        return {};
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    for (const heif_item_id id : ids) {
        heif_image_handle* raw = nullptr;
        if (heif_image_handle_get_thumbnail(primary, id, &raw).code != heif_error_Ok || !raw)
            continue;
        Handle thumbnail(raw);
        const int width = heif_image_handle_get_width(thumbnail.get());
        const int height = heif_image_handle_get_height(thumbnail.get());
        if (width < needed.width() || height < needed.height() || qint64(width) * height > 16'000'000)
            continue;
        // A thumbnail's decode failure is discarded, and DecodeHeif then falls back to the primary
        // image.
        HeifDecodeStatus ignored{};
        QImage image = DecodeToQImage(thumbnail.get(), ignored);
        if (!image.isNull())
            return image;
    }
    return {};
}

struct ByteSink {
    QByteArray bytes;
};

// Appends each chunk libheif writes and reports success for every one.
heif_error WriteToSink(heif_context*, const void* data, size_t size, void* userdata) {
    auto* sink = static_cast<ByteSink*>(userdata);
    sink->bytes.append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

bool IsHeifFormat(const QByteArray& format) {
    return format == "heif" || format == "avif";
}

bool HeifCanRead(const QByteArray& format) {
    EnsureHeifReady();
    // True only when the linked libheif has a decoder for the format's codec.
    return IsHeifFormat(format) && heif_have_decoder_for_format(CompressionOf(format));
}

bool HeifCanWrite(const QByteArray& format) {
    EnsureHeifReady();
    return IsHeifFormat(format) && heif_have_encoder_for_format(CompressionOf(format));
}

// heif_check_filetype is not asked about fewer than 12 bytes. The MIME type libheif derives then
// picks "avif" or "heif", with image sequences counting as "heif". Any other type gives empty.
QByteArray HeifFormatOfContent(const QByteArray& head) {
    if (head.size() < 12)
        return {};
    const auto* data = reinterpret_cast<const uint8_t*>(head.constData());
    if (heif_check_filetype(data, int(head.size())) == heif_filetype_no)
        return {};
    const char* mime = heif_get_file_mime_type(data, int(head.size()));
    if (mime && std::strcmp(mime, "image/avif") == 0)
        return QByteArrayLiteral("avif");
    if (mime && (std::strcmp(mime, "image/heic") == 0 || std::strcmp(mime, "image/heif") == 0 ||
                 std::strcmp(mime, "image/heic-sequence") == 0 || std::strcmp(mime, "image/heif-sequence") == 0))
        return QByteArrayLiteral("heif");
    return {};
}

HeifDecodeResult DecodeHeif(const QByteArray& bytes, const HeifDecodeOptions& options) {
    HeifDecodeResult out;
    // NotHeif is decided from the first 64 bytes alone, before any libheif context exists.
    if (HeifFormatOfContent(bytes.left(64)).isEmpty()) {
        out.status = HeifDecodeStatus::NotHeif;
        return out;
    }
    Handle primary;
    Context context = OpenContext(bytes, primary);
    if (!context) {
        out.status = HeifDecodeStatus::Damaged;
        return out;
    }
    // The size after the file's rotation; the pixel count is checked before decoding.
    out.sizeInFile = QSize(heif_image_handle_get_width(primary.get()), heif_image_handle_get_height(primary.get()));
    if (out.sizeInFile.isEmpty()) {
        out.status = HeifDecodeStatus::Damaged;
        return out;
    }
    // The product is taken in 64 bits: 50000 × 50000 = 2.5e9 would overflow int. It is compared
    // against maxPixels before anything is decoded.
    if (qint64(out.sizeInFile.width()) * out.sizeInFile.height() > options.maxPixels) {
        out.status = HeifDecodeStatus::TooLarge;
        return out;
    }

    QColorSpace space;
    // An ICC profile takes precedence. nclx is consulted only when there is no profile or Qt
    // cannot parse it.
    const QByteArray icc = RawProfile(primary.get());
    if (!icc.isEmpty())
        space = QColorSpace::fromIccProfile(icc);
    if (!space.isValid())
        NclxOf(primary.get(), &space);

    QImage image;
    QSize scaled;
    // Scaling applies only when the file exceeds scaleToFit in either dimension. For example,
    // 4000×3000 into 800×800 gives 800×600, and expandedTo keeps a very thin image at least 1
    // pixel on each side.
    if (!options.scaleToFit.isEmpty() && (out.sizeInFile.width() > options.scaleToFit.width() ||
                                          out.sizeInFile.height() > options.scaleToFit.height())) {
        scaled = out.sizeInFile.scaled(options.scaleToFit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        image = ThumbnailOf(primary.get(), scaled);
    }
    // Without a fitting thumbnail the primary image is decoded. `failure` starts as Damaged and is
    // set by DecodeToQImage on each of its failure paths.
    if (image.isNull()) {
        HeifDecodeStatus failure = HeifDecodeStatus::Damaged;
        image = DecodeToQImage(primary.get(), failure);
        if (image.isNull()) {
            out.status = failure;
            return out;
        }
    }
    // Whichever image was decoded is brought to exactly `scaled`; for example, a 960×720 thumbnail
    // becomes 800×600.
    if (scaled.isValid() && image.size() != scaled)
        image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The colour space is only attached to the pixels, not converted to.
    if (space.isValid())
        image.setColorSpace(space);
    out.image = std::move(image);
    out.status = HeifDecodeStatus::Decoded;
    return out;
}

std::optional<HeifMetadata> ReadHeifMetadata(const QByteArray& bytes) {
    if (HeifFormatOfContent(bytes.left(64)).isEmpty())
        return std::nullopt;
    Handle primary;
    Context context = OpenContext(bytes, primary);
    if (!context)
        return std::nullopt;
    HeifMetadata metadata;
    metadata.icc = RawProfile(primary.get());
    metadata.nclx = NclxOf(primary.get());

    // nullptr as the type filter counts blocks of every type, and a negative count is treated as
    // none.
    const int count = heif_image_handle_get_number_of_metadata_blocks(primary.get(), nullptr);
    std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
    if (count > 0)
        heif_image_handle_get_list_of_metadata_block_IDs(primary.get(), nullptr, ids.data(), count);
    for (const heif_item_id id : ids) {
        const size_t size = heif_image_handle_get_metadata_size(primary.get(), id);
        if (size == 0 || size > (size_t(64) << 20))
            continue;
        QByteArray block(qsizetype(size), Qt::Uninitialized);
        if (heif_image_handle_get_metadata(primary.get(), id, block.data()).code != heif_error_Ok)
            continue;
        const QByteArray type = heif_image_handle_get_metadata_type(primary.get(), id);
        const QByteArray contentType = heif_image_handle_get_metadata_content_type(primary.get(), id);
        // Only the first Exif block and the first XMP block found are kept.
        if (type == "Exif" && metadata.exif.isEmpty() && block.size() >= 4) {
            // The block starts with the offset of the TIFF header behind these 4 bytes.
            const quint32 offset = (quint32(uchar(block[0])) << 24) | (quint32(uchar(block[1])) << 16) |
                                   (quint32(uchar(block[2])) << 8) | quint32(uchar(block[3]));
            // For example, offset 6 in a 30-byte block keeps the bytes from 10 on. An offset that
            // reaches past the block leaves exif empty.
            if (offset < quint32(block.size() - 4))
                metadata.exif = block.mid(4 + qsizetype(offset));
        } else if (type == "mime" && contentType == "application/rdf+xml" && metadata.xmp.isEmpty()) {
            metadata.xmp = block;
        }
    }
    return metadata;
}

std::optional<QByteArray> EncodeHeif(const QImage& image, const QByteArray& format, int quality,
                                     const QByteArray& exif, const QByteArray& xmp, const QByteArray& icc,
                                     const std::optional<HeifNclx>& nclx) {
    // A null image or a missing encoder fails with nullopt, while allocation failures throw.
    if (image.isNull() || !HeifCanWrite(format))
        return std::nullopt;
    Context context(heif_context_alloc());
    if (!context)
        throw std::bad_alloc();
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), CompressionOf(format), &rawEncoder).code != heif_error_Ok)
        return std::nullopt;
    Encoder encoder(rawEncoder);
    heif_encoder_set_lossy_quality(encoder.get(), quality);
    heif_encoder_set_logging_level(encoder.get(), 0);

    const bool alpha = image.hasAlphaChannel();
    // Rows are converted to straight 8-bit RGBA or RGB, so they can be copied byte for byte into
    // libheif's interleaved plane.
    const QImage rows = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (rows.isNull())
        throw std::bad_alloc();
    heif_image* raw = nullptr;
    if (heif_image_create(rows.width(), rows.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &raw)
            .code != heif_error_Ok)
        return std::nullopt;
    HeifImage pixels(raw);
    if (heif_image_add_plane(pixels.get(), heif_channel_interleaved, rows.width(), rows.height(), 8).code !=
        heif_error_Ok)
        return std::nullopt;
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(pixels.get(), heif_channel_interleaved, &stride);
    // Only width × 3 or 4 bytes are copied per row, because libheif's stride and QImage's
    // bytesPerLine can differ.
    const size_t rowBytes = size_t(rows.width()) * (alpha ? 4 : 3);
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(plane + ptrdiff_t(y) * stride, rows.constScanLine(y), rowBytes);

    // An ICC profile takes precedence over nclx, and only one colour description is attached.
    if (!icc.isEmpty()) {
        heif_image_set_raw_color_profile(pixels.get(), "prof", icc.constData(), size_t(icc.size()));
    } else if (nclx) {
        Nclx profile(heif_nclx_color_profile_alloc());
        heif_nclx_color_profile_set_color_primaries(profile.get(), uint16_t(nclx->primaries));
        heif_nclx_color_profile_set_transfer_characteristics(profile.get(), uint16_t(nclx->transfer));
        heif_nclx_color_profile_set_matrix_coefficients(profile.get(), uint16_t(nclx->matrix));
        profile->full_range_flag = nclx->fullRange ? 1 : 0;
        heif_image_set_nclx_color_profile(pixels.get(), profile.get());
    }

    EncodingOptions options(heif_encoding_options_alloc());
    options->save_alpha_channel = alpha ? 1 : 0;
    // libheif leaves the nclx box out by default (older macOS viewers choke on it); a
    // source that described its colours that way keeps its description.
    if (icc.isEmpty() && nclx)
        options->macOS_compatibility_workaround_no_nclx_profile = 0;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_encode_image(context.get(), pixels.get(), encoder.get(), options.get(), &rawHandle).code !=
        heif_error_Ok)
        return std::nullopt;
    Handle handle(rawHandle);
    // Metadata is attached to the encoded handle, and a refusal abandons the whole file.
    if (!exif.isEmpty() &&
        heif_context_add_exif_metadata(context.get(), handle.get(), exif.constData(), int(exif.size())).code !=
            heif_error_Ok)
        return std::nullopt;
    if (!xmp.isEmpty() &&
        heif_context_add_XMP_metadata(context.get(), handle.get(), xmp.constData(), int(xmp.size())).code !=
            heif_error_Ok)
        return std::nullopt;

    ByteSink sink;
    heif_writer writer{1, &WriteToSink};
    // An empty output counts as a failure, as does a write error.
    if (heif_context_write(context.get(), &writer, &sink).code != heif_error_Ok || sink.bytes.isEmpty())
        return std::nullopt;
    return std::move(sink.bytes);
}

}  // namespace bildsiegel::imaging::detail
