/*
 * Routes libjpeg's callbacks into a JpegErrorManager: a fatal error formats its message and
 * longjmps to the caller's setjmp, counted warnings keep the first one's text, and nothing is
 * printed.
 */
#include "imaging/JpegErrors.h"

extern "C" {
#include <jerror.h>
}

namespace bildsiegel::imaging::detail {

namespace {

// Valid only because base is the manager's first member, so cinfo->err points at the whole struct.
JpegErrorManager& ErrorsOf(j_common_ptr cinfo) {
    return *reinterpret_cast<JpegErrorManager*>(cinfo->err);
}

extern "C" {

static void OnError(j_common_ptr cinfo) {
    JpegErrorManager& error = ErrorsOf(cinfo);
    cinfo->err->format_message(cinfo, error.message);
    // error_exit must not return, so the jump buffer has to be set before any libjpeg call.
    std::longjmp(error.jump, 1);
}

// Counts warnings instead of printing them; trace messages (level >= 0) are ignored.
static void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return;
    JpegErrorManager& error = ErrorsOf(cinfo);
    // libjpeg's own count rises for every warning, even those left out of error.warnings.
    ++cinfo->err->num_warnings;
    if (!error.countWarnings || WarnsAboutAppSegment(cinfo->err->msg_code))
        return;
    if (error.warnings++ == 0)
        cinfo->err->format_message(cinfo, error.message);
}

static void OnOutput(j_common_ptr) {}

}  // extern "C"

}  // namespace

void UseJpegErrors(jpeg_common_struct& info, JpegErrorManager& error) {
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = OnError;
    error.base.emit_message = OnMessage;
    error.base.output_message = OnOutput;
}

bool WarnsAboutAppSegment(int messageCode) {
    return messageCode == JWRN_BOGUS_ICC || messageCode == JWRN_JFIF_MAJOR || messageCode == JWRN_ADOBE_XFORM;
}

}  // namespace bildsiegel::imaging::detail
