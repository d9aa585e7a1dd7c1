#pragma once
// Private to the imaging library: how every libjpeg session here (decoder, encoder and
// the path that keeps a JPEG's blocks) hears of errors and warnings. An error jumps back
// to the caller's setjmp with libjpeg's message; warnings are counted, not printed.

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first

extern "C" {
#include <jpeglib.h>
}

namespace bildsiegel::imaging::detail {

// Set up by UseJpegErrors. Plain data: it lives in the session libjpeg works on, which a
// longjmp leaves without destroying anything.
struct JpegErrorManager {
    jpeg_error_mgr base;  // first, so that cinfo->err is this struct
    std::jmp_buf jump;
    // Warnings count only while this is set (while the image data is read); those about
    // application segments never do (see WarnsAboutAppSegment).
    bool countWarnings = false;
    int warnings = 0;
    char message[JMSG_LENGTH_MAX] = {};  // the error, or else the first counted warning
};

// Makes `info` report to `error`. Call before jpeg_create_*.
void UseJpegErrors(jpeg_common_struct& info, JpegErrorManager& error);
inline void UseJpegErrors(jpeg_decompress_struct& info, JpegErrorManager& error) {
    UseJpegErrors(*reinterpret_cast<jpeg_common_struct*>(&info), error);
}
inline void UseJpegErrors(jpeg_compress_struct& info, JpegErrorManager& error) {
    UseJpegErrors(*reinterpret_cast<jpeg_common_struct*>(&info), error);
}

// Whether a libjpeg warning is about an application segment (an ICC profile's chunks, a
// JFIF or Adobe header) rather than the image data: such a warning leaves every pixel
// intact and must not refuse the photograph or cost it its blocks.
bool WarnsAboutAppSegment(int messageCode);

// The bytes libjpeg's marker reader skipped without a warning. A damaged restart interval
// that decoded into fewer bits than it holds leaves its rest uncounted when the reader had
// already met the restart marker; in an intact file nothing is left over. (Defined beside
// the other reads of libjpeg's private state, in JpegCoefficientStream.cpp.)
unsigned long DiscardedBytes(const jpeg_decompress_struct& info);

}  // namespace bildsiegel::imaging::detail
