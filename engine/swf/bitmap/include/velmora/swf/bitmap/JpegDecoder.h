#pragma once
// JPEG decoding for the movie's JPEG bitmaps.
//
// Movies store JPEG streams loosely: tables may come from a separate
// JPEGTables tag, files before version 8 may start with a stray
// 0xFF 0xD9 0xFF 0xD8, and a stream may hold several SOI/EOI pairs. The data is
// first rewritten into one clean interchange stream, then handed to libjpeg.

#include <velmora/swf/bitmap/Bitmap.h>

namespace velmora::swf::bitmap {

// Joins the optional shared tables and the image stream into a single JPEG
// stream with one SOI, the table segments, the frame and scan, and one EOI.
std::vector<uint8_t> normalizeJpegStream(Bytes tables, Bytes image);

// Decodes to opaque ARGB. `tables` may be empty.
Result<Bitmap> decodeJpeg(Bytes image, Bytes tables = {});

}
