#include "help_text.h"

#include <cstdio>

#include "failure_report.h"

namespace {

const char kOverview[] =
    "Usage: vortiff COMMAND [OPTIONS] FILE...\n"
    "\n"
    "Converts TIFF files to BMP files and back with the Vortiff library.\n"
    "\n"
    "Commands:\n"
    "  info FILE...             what each TIFF file holds, or why it cannot be read\n"
    "  read IN.tif OUT.bmp      the image of a TIFF file as a BMP file\n"
    "  store IN.bmp OUT.tif     a BMP file as a TIFF file\n"
    "  demo [DIR]               stores and reads back a built-in test picture, checks\n"
    "                           every pixel and prints a table of sizes and speeds\n"
    "\n"
    "Run 'vortiff COMMAND --help' for the options of a command, and\n"
    "'vortiff --version' for the version.\n"
    "\n"
    "Progress: on a terminal, read and store draw a progress bar on stderr\n"
    "(never when stderr is not a terminal, or with --quiet). Ctrl-C stops the\n"
    "work cleanly: no partly written output file is left behind.\n"
    "\n"
    "Exit status: 0 success; 1 the library reported a status or a file could not\n"
    "be used (the message names the file, the status by name and number and what\n"
    "it means); 2 a usage error; 130 interrupted by Ctrl-C.\n";

const char kInfo[] =
    "Usage: vortiff info [--json] FILE...\n"
    "\n"
    "For each TIFF file: width, height, bits per pixel, colour-table entries, the\n"
    "kind of image and the bitmap it becomes (\"16-bit RGB with alpha as a 24-bit\n"
    "bitmap, the extra sample dropped, samples reduced to 8 bits\"), the\n"
    "pixel buffer size that a read needs, the resolution, whether the image has\n"
    "four inks (CMYK) with their dot ranges, and the predictor (2: horizontal\n"
    "differencing); then, from the file's own tags, the compression, the byte\n"
    "order, the strips and rows per strip, and the number of images in the file\n"
    "(only the first is read). A file that cannot be read gets the reason that\n"
    "its tags show (compression, tiles, planes, orientation, kind of image ...)\n"
    "or else the library's status by name and number with its meaning, then\n"
    "the layout that its tags give; the exit status is then 1.\n"
    "\n"
    "  --json    one JSON object per file and line on stdout, with the keys file,\n"
    "            status, status_name, then either meaning and reason (on\n"
    "            failure) or width, height, bits_per_pixel, colour_table_entries,\n"
    "            buffer_size, x_pixels_per_metre, y_pixels_per_metre, separated,\n"
    "            dot_range (four [low, high] pairs) and predictor; and, when the\n"
    "            file's directory can be read, kind, compression, compression_name,\n"
    "            byte_order (\"II\" or \"MM\"), strips, rows_per_strip and images.\n"
    "            Bytes of a file name that are not UTF-8 become U+FFFD\n";

const char kRead[] =
    "Usage: vortiff read IN.tif OUT.bmp [OPTIONS]\n"
    "\n"
    "Writes the first image of IN.tif as an uncompressed bottom-up BMP file: 1-,\n"
    "4- and 8-bit images with their colour table, RGB images as 24 bits.\n"
    "Four-ink (CMYK) images become 24-bit RGB by the naive conversion\n"
    "R = 255 - min(255, C + K), G = 255 - min(255, M + K), B = 255 - min(255, Y + K),\n"
    "unless --raw asks for the ink bytes themselves (cyan, magenta, yellow, black\n"
    "in each pixel's four bytes) in a 32-bit BMP, which 'vortiff store --cmyk'\n"
    "stores as inks again. Horizontal differencing\n"
    "(predictor 2) is undone for 8-, 24- and 32-bit images.\n"
    "\n"
    "  --reduce N             every N-th row and column (N from 1 to 1000); the\n"
    "                         reduced image must fit in --max-memory\n"
    "  --window X0,Y0,X1,Y1   only the rectangle from column X0, row Y0 to column\n"
    "                         X1, row Y1 (0-based, inclusive, clipped to the\n"
    "                         image); it must fit in --max-memory\n"
    "  --max-memory BYTES     largest pixel buffer (suffixes K, M, G; default 64M).\n"
    "                         A larger image is read in bands from the bottom up,\n"
    "                         the BMP file's own row order, and each band is\n"
    "                         written as it comes, so memory stays bounded\n"
    "  --raw                  four-ink images as a 32-bit BMP of ink bytes\n"
    "  --quiet                no progress bar\n"
    "\n"
    "After a failure or Ctrl-C the partly written BMP file is deleted.\n";

const char kStore[] =
    "Usage: vortiff store IN.bmp OUT.tif [OPTIONS]\n"
    "\n"
    "Stores a BMP file of 1, 4, 8, 24 or 32 bits per pixel (any header version\n"
    "of 40 bytes or more, bottom-up or top-down; uncompressed, RLE8, RLE4, or\n"
    "32-bit bit fields with the usual masks) as a little-endian TIFF file: 1, 4\n"
    "and 8 bits as palette images, 24 bits as RGB. A 32-bit BMP is blue, green,\n"
    "red and alpha (or padding) and is stored as 24-bit RGB: the alpha is\n"
    "dropped, and the tool says so when there was any. With --cmyk its four\n"
    "bytes are stored as inks instead, as 'vortiff read --raw' writes them.\n"
    "Strips hold at most 8192 bytes of rows (before compression); an image\n"
    "whose rows are longer is stored as one strip, and the tool then names the\n"
    "strip's size.\n"
    "\n"
    "  --lzw                  LZW compression (default: uncompressed)\n"
    "  --cmyk                 a 32-bit BMP's bytes as cyan, magenta, yellow and\n"
    "                         black inks (a four-ink TIFF)\n"
    "  --rows-per-part N      hands the image to the library in parts of N rows,\n"
    "                         from the top of the image down, so that memory stays\n"
    "                         bounded; by default parts are used only when the\n"
    "                         image is larger than --max-memory\n"
    "  --max-memory BYTES     largest pixel buffer (suffixes K, M, G; default 64M)\n"
    "  --quiet                no progress bar\n"
    "\n"
    "After a failure or Ctrl-C no TIFF file is left behind.\n";

const char kDemo[] =
    "Usage: vortiff demo [DIR]\n"
    "\n"
    "Draws a test picture (gradients, shapes and text-like detail) in each depth\n"
    "(1, 4, 8, 24 and 32 bits), stores each uncompressed and with LZW, reads each\n"
    "back whole, in bands from the bottom up and from the top down, reduced by 3\n"
    "and through a window, and checks every pixel. It writes the TIFF files and\n"
    "BMP previews into DIR (default: a new folder vortiff-demo, vortiff-demo-2 ...\n"
    "in the current folder) and prints a table: file, size, compression ratio,\n"
    "MB/s (10^6 bitmap bytes per second) for store and read, and OK or the first\n"
    "mismatch. The exit status is 1 when any check fails.\n"
    "\n"
    "  --size WxH     picture size (default 1024x768)\n";

const HelpEntry kHelp[] = {{"", kOverview}, {"info", kInfo}, {"read", kRead}, {"store", kStore}, {"demo", kDemo}};

const char* FindHelp(const std::string& command) {
    for (const HelpEntry& entry : kHelp) {
        if (command == entry.Command) return entry.Text;
    }
    return nullptr;
}

}  // namespace

const HelpEntry* HelpEntries(size_t* count) {
    *count = sizeof kHelp / sizeof kHelp[0];
    return kHelp;
}

bool HasHelp(const std::string& command) { return FindHelp(command) != nullptr; }

int PrintHelp(const std::string& command) {
    const char* text = FindHelp(command);
    std::fputs(text != nullptr ? text : kOverview, stdout);
    return ExitOk;
}
