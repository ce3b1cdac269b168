#include "help_text.h"

#include <cstdio>

#include "failure_report.h"

namespace {

// Lines stay within 72 columns: 80 on a terminal, and in the man page
// after its indent.
const char kOverview[] =
    "Usage: vortiff COMMAND [OPTIONS] FILE...\n"
    "\n"
    "Converts TIFF files to BMP files and back with the Vortiff library.\n"
    "\n"
    "Commands:\n"
    "  info FILE...          what each TIFF file holds, or why it cannot be\n"
    "                        read\n"
    "  read IN.tif OUT.bmp   the image of a TIFF file as a BMP file\n"
    "  store IN.bmp OUT.tif  a BMP file as a TIFF file\n"
    "  demo [DIR]            stores and reads back a built-in test picture,\n"
    "                        checks every pixel and prints a table of sizes\n"
    "                        and speeds\n"
    "\n"
    "Run 'vortiff COMMAND --help' for the options of a command, and\n"
    "'vortiff --version' for the version.\n"
    "\n"
    "Progress: on a terminal, read and store draw a progress bar on stderr\n"
    "(never when stderr is not a terminal, or with --quiet). Ctrl-C stops\n"
    "the work cleanly: no partly written output file is left behind.\n"
    "\n"
    "Exit status: 0 success; 1 the library reported a status or a file\n"
    "could not be used (the message names the file, the status by name and\n"
    "number and what it means); 2 a usage error; 130 interrupted by Ctrl-C.\n";

const char kInfo[] =
    "Usage: vortiff info [--json] FILE...\n"
    "\n"
    "For each TIFF file: width, height, bits per pixel, colour-table\n"
    "entries, the kind of image and the bitmap it becomes (\"16-bit RGB\n"
    "with alpha as a 24-bit bitmap, the extra sample dropped, samples\n"
    "reduced to 8 bits\"), the pixel buffer size that a read needs, the\n"
    "resolution, whether the image has four inks (CMYK) with their dot\n"
    "ranges, and the predictor (2: horizontal differencing); then, from\n"
    "the file's own tags, the compression, the byte order (and BigTIFF),\n"
    "the strips and rows per strip or \"tiles of W x H\" and their count,\n"
    "and the number of images in the file (only the first is read). A file\n"
    "that cannot be read gets the library's status by name and number,\n"
    "with the reason in its tags (compression, planes, orientation, kind\n"
    "of image ...) that the library refuses with that status when asked\n"
    "about it alone, or else the status's meaning; then the width, height,\n"
    "bits per sample and layout that its tags give; the exit status is\n"
    "then 1.\n"
    "\n"
    "  --json  one JSON object per file and line on stdout, with the keys\n"
    "          file, status, status_name, then either meaning and reason\n"
    "          (on failure, and width, height, bits_per_sample and\n"
    "          samples_per_pixel as the tags give them, null when not\n"
    "          given) or width, height, bits_per_pixel,\n"
    "          colour_table_entries, buffer_size, x_pixels_per_metre,\n"
    "          y_pixels_per_metre, separated, dot_range (four [low, high]\n"
    "          pairs) and predictor; and, when the file's directory can be\n"
    "          read, kind, compression, compression_name, byte_order (\"II\"\n"
    "          or \"MM\"), big_tiff, strips and rows_per_strip (or tiles,\n"
    "          tile_width and tile_length) and images. Bytes of a file\n"
    "          name that are not UTF-8 become U+FFFD\n";

const char kRead[] =
    "Usage: vortiff read IN.tif OUT.bmp [OPTIONS]\n"
    "\n"
    "Writes the first image of IN.tif as an uncompressed bottom-up BMP\n"
    "file: 1-, 4- and 8-bit images with their colour table, RGB images as\n"
    "24 bits. Four-ink (CMYK) images become 24-bit RGB by the naive\n"
    "conversion\n"
    "  R = 255 - min(255, C + K), G = 255 - min(255, M + K),\n"
    "  B = 255 - min(255, Y + K),\n"
    "unless --raw asks for the ink bytes themselves (cyan, magenta, yellow,\n"
    "black in each pixel's four bytes) in a 32-bit BMP, which\n"
    "'vortiff store --cmyk' stores as inks again. Horizontal differencing\n"
    "(predictor 2) is undone for 8-, 24- and 32-bit images. OUT.bmp must\n"
    "end in .bmp (in any case) unless --force-bmp is given; \"-\" writes the\n"
    "BMP file to standard output. If IN.tif is replaced while it is read,\n"
    "so that what it delivers disagrees with what it held a moment before,\n"
    "the read fails and no output is kept.\n"
    "\n"
    "  --reduce N            every N-th row and column (N from 1 to 1000);\n"
    "                        the reduced image must fit in --max-memory\n"
    "  --window X0,Y0,X1,Y1  only the rectangle from column X0, row Y0 to\n"
    "                        column X1, row Y1 (0-based, inclusive, clipped\n"
    "                        to the image); it must fit in --max-memory\n"
    "  --max-memory BYTES    largest pixel buffer (suffixes K, M, G;\n"
    "                        default 64M). A larger image is read in bands\n"
    "                        from the bottom up, the BMP file's own row\n"
    "                        order, and each band is written as it comes,\n"
    "                        so memory stays bounded\n"
    "  --raw                 four-ink images as a 32-bit BMP of ink bytes\n"
    "  --force-bmp           write the BMP file under a name that does not\n"
    "                        end in .bmp\n"
    "  --quiet               no progress bar\n"
    "\n"
    "After a failure or Ctrl-C the partly written BMP file is deleted (on\n"
    "standard output, what was written stays written).\n";

const char kStore[] =
    "Usage: vortiff store IN.bmp OUT.tif [OPTIONS]\n"
    "\n"
    "Stores a BMP file of 1, 4, 8, 24 or 32 bits per pixel (any header\n"
    "version of 40 bytes or more, bottom-up or top-down; uncompressed, RLE8,\n"
    "RLE4, or 32-bit bit fields with the usual masks) as a little-endian\n"
    "TIFF file: 1, 4 and 8 bits as palette images, 24 bits as RGB. A 32-bit\n"
    "BMP is blue, green, red and alpha (or padding) and is stored as 24-bit\n"
    "RGB: the alpha is dropped, and the tool says so when there was any.\n"
    "With --cmyk its four bytes are stored as inks instead, as\n"
    "'vortiff read --raw' writes them. Strips hold at most 8192 bytes of\n"
    "rows (before compression), or one row where a row is longer. A file\n"
    "that would pass 4 GiB is stored as BigTIFF (64-bit offsets), and the\n"
    "tool then says so.\n"
    "\n"
    "  --lzw                 LZW compression (default: uncompressed)\n"
    "  --cmyk                a 32-bit BMP's bytes as cyan, magenta, yellow\n"
    "                        and black inks (a four-ink TIFF)\n"
    "  --rows-per-part N     hands the image to the library in parts of N\n"
    "                        rows, from the top of the image down, so that\n"
    "                        memory stays bounded; by default parts are\n"
    "                        used only when the image is larger than\n"
    "                        --max-memory\n"
    "  --max-memory BYTES    largest pixel buffer (suffixes K, M, G;\n"
    "                        default 64M)\n"
    "  --quiet               no progress bar\n"
    "\n"
    "After a failure or Ctrl-C no TIFF file is left behind.\n";

const char kDemo[] =
    "Usage: vortiff demo [DIR]\n"
    "\n"
    "Draws a test picture (gradients, shapes and text-like detail) in each\n"
    "depth (1, 4, 8, 24 and 32 bits), stores each uncompressed and with\n"
    "LZW, reads each back whole, in bands from the bottom up and from the\n"
    "top down, reduced by 3 and through a window, and checks every pixel.\n"
    "It writes the TIFF files and BMP previews into DIR (default: a new\n"
    "folder vortiff-demo, vortiff-demo-2 ... in the current folder) and\n"
    "prints a table: file, size, compression ratio, MB/s (10^6 bitmap bytes\n"
    "per second) for store and read, and OK or the first mismatch. The exit\n"
    "status is 1 when any check fails.\n"
    "\n"
    "  --size WxH            picture size (default 1024x768)\n";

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
