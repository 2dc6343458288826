#pragma once

namespace velmora::app::PdfRenderHelper {

// The program started as the preview's PDF helper (`quenfold --render-pdf
// <path>`): opens the file, reports its page count and the sizes of its first
// pages, then draws each page asked for on standard input until that closes
// (see PdfRenderProtocol). A file that cannot be opened ends it with status 1
// before anything is written. It opens no window, reads no settings and
// takes no lock: the window that started it bounds its time and memory and
// kills it when done. Call from main() before any application object exists.
int run(int argc, char* argv[]);

} // namespace velmora::app::PdfRenderHelper
