/*
 * Reads and writes HEIF images through libheif's C interface, handing pixels over as QImage.
 * Reading goes from a context to the primary handle in openPrimary, then through decode, which
 * copies the pixels out; readSmall first looks for a stored thumbnail that will do. Writing runs
 * the other way: pixels are copied into a libheif image, encoded into a context, and saved to disk
 * as the last step. The libheif objects are held in unique_ptr wrappers, so early returns release
 * them, and failures come back as empty or false results.
 */
#include "Platform/HeifImage.h"

#include <QFile>

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace velmora::HeifImage {

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a wrapper left empty by a failed
// step releases nothing.
struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct EncoderDeleter {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;
using Image = std::unique_ptr<heif_image, ImageDeleter>;
using Encoder = std::unique_ptr<heif_encoder, EncoderDeleter>;

bool ok(const heif_error& error)
{
    return error.code == heif_error_Ok;
}

// The primary image handle of the file; null when the file is not readable
// as HEIF. `context` must outlive the handle.
Handle openPrimary(const QString& path, Context& context)
{
    context.reset(heif_context_alloc());
    if (!context)
        return {};
    if (!ok(heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr)))
        return {};
    heif_image_handle* handle = nullptr;
    if (!ok(heif_context_get_primary_image_handle(context.get(), &handle)))
        return {};
    return Handle(handle);
}

} // namespace

bool looksLikeHeif(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A file with fewer than 12 bytes is turned down here, before libheif is asked.
    const QByteArray head = file.read(12);
    if (head.size() < 12)
        return false;
    const heif_filetype_result type =
        heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()));
    // "Maybe" counts as HEIF too, so a true answer does not promise that decoding will work.
    return type == heif_filetype_yes_supported || type == heif_filetype_maybe;
}

namespace {

// One image of the file decoded whole, its rotation and mirroring applied
// (libheif's default decoding options do that).
std::optional<QImage> decode(heif_image_handle* handle)
{
    heif_image* raw = nullptr;
    if (!ok(heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)))
        return std::nullopt;
    Image image(raw);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    // The distance between rows in bytes, which can be more than width * 4; QImage is given it so
    // that rows do not come out skewed.
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (pixels == nullptr || width <= 0 || height <= 0)
        return std::nullopt;
    // The view borrows libheif's buffer; copy() detaches it before release.
    return QImage(pixels, width, height, stride, QImage::Format_RGBA8888).copy();
}

} // namespace

std::optional<QImage> read(const QString& path)
{
    // Declared before the handle so that it is destroyed after it, as openPrimary requires.
    Context context;
    Handle handle = openPrimary(path, context);
    if (!handle)
        return std::nullopt;
    return decode(handle.get());
}

std::optional<QImage> readSmall(const QString& path, int minPixelSize)
{
    Context context;
    Handle primary = openPrimary(path, context);
    if (!primary)
        return std::nullopt;
    // The smallest stored thumbnail that is still large enough.
    const int count = heif_image_handle_get_number_of_thumbnails(primary.get());
    // A negative count is treated as none, since converting it to size_t would ask for a huge
    // vector.
    std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
    if (count > 0)
        heif_image_handle_get_list_of_thumbnail_IDs(primary.get(), ids.data(), count);
    Handle best;
    for (const heif_item_id id : ids) {
        heif_image_handle* raw = nullptr;
        if (!ok(heif_image_handle_get_thumbnail(primary.get(), id, &raw)))
            continue;
        Handle thumbnail(raw);
        // The longer side decides. With `minPixelSize` 256 and thumbnails of 160, 512 and 320, the
        // 160 is skipped, 512 is taken first and 320 then replaces it. On a tie the earlier one
        // stays.
        const int side = std::max(heif_image_handle_get_width(raw), heif_image_handle_get_height(raw));
        if (side < minPixelSize)
            continue;
        if (!best || side < std::max(heif_image_handle_get_width(best.get()), heif_image_handle_get_height(best.get())))
            best = std::move(thumbnail);
    }
    if (best) {
        // A thumbnail that cannot be decoded is no failure yet: the primary image is tried next.
        // That one is returned whatever its size, even below `minPixelSize`.
        if (std::optional<QImage> image = decode(best.get()))
            return image;
    }
    return decode(primary.get());
}

QSize pixelSize(const QString& path)
{
    Context context;
    Handle handle = openPrimary(path, context);
    if (!handle)
        return {};
    return QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
}

bool canWrite()
{
    return heif_have_encoder_for_format(heif_compression_HEVC) != 0;
}

bool write(const QImage& source, const QString& path, int quality, int thumbnailPixelSize)
{
    if (source.isNull() || !canWrite())
        return false;
    // Three bytes per pixel without alpha, the layout of the interleaved RGB image created below;
    // transparency is not stored.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    Context context(heif_context_alloc());
    heif_image* raw = nullptr;
    if (!context || !ok(heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                                           heif_chroma_interleaved_RGB, &raw)))
        return false;
    Image image(raw);
    if (!ok(heif_image_add_plane(image.get(), heif_channel_interleaved, rgb.width(), rgb.height(), 8)))
        return false;
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // Rows are copied one by one because the two buffers may pad them differently: a QImage row 5
    // pixels wide holds 15 bytes of colour but takes 16. Only width * 3 bytes are copied, and the
    // offset is computed in qsizetype so that large images do not overflow int.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);

    heif_encoder* rawEncoder = nullptr;
    if (!ok(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder)))
        return false;
    Encoder encoder(rawEncoder);
    heif_encoder_set_lossy_quality(encoder.get(), quality);
    heif_image_handle* rawPrimary = nullptr;
    // The encoded image becomes part of the context, which is what gets written at the end; the
    // handle is kept because the thumbnail must be tied to it.
    if (!ok(heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, &rawPrimary)))
        return false;
    const Handle primary(rawPrimary);
    if (thumbnailPixelSize > 0) {
        // Scaled from the full image and tied to the primary by libheif;
        // the handle it gives back (null when none was needed) is only ours
        // to release.
        heif_image_handle* rawThumbnail = nullptr;
        const heif_error stored = heif_context_encode_thumbnail(context.get(), image.get(), primary.get(),
                                                                encoder.get(), nullptr, thumbnailPixelSize, &rawThumbnail);
        // Taken over before the error is looked at, so the handle is released on either outcome.
        const Handle thumbnail(rawThumbnail);
        if (!ok(stored))
            return false;
    }
    // The file is first touched here, so any earlier failure leaves whatever is at `path` as it
    // was.
    return ok(heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()));
}

} // namespace velmora::HeifImage
