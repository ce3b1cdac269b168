#include "band_check.h"

namespace {

std::string Differs(const char* what, int64_t expected, int64_t got) {
    return std::string("the input changed while it was read: ") + what + " " + std::to_string(got) + ", not " +
           std::to_string(expected) + " as it was asked a moment before; no output was kept";
}

}  // namespace

std::string CheckBand(BandExpectation* expected, const VortiffBitmapInfoHeader& band, const TIFFExtraInfo& extra) {
    if (band.biWidth != expected->Width) return Differs("width", expected->Width, band.biWidth);
    if (band.biBitCount != expected->BitCount) return Differs("bits per pixel", expected->BitCount, band.biBitCount);
    if (extra.Separated != expected->Separated) return Differs("inks", expected->Separated, extra.Separated);
    if (extra.Predictor != expected->Predictor) return Differs("predictor", expected->Predictor, extra.Predictor);
    if (band.biHeight < 0 || expected->RowsSeen + band.biHeight > expected->Rows) {
        return Differs("rows", expected->Rows, expected->RowsSeen + band.biHeight);
    }
    expected->RowsSeen += band.biHeight;
    return "";
}

std::string CheckAllRows(const BandExpectation& expected) {
    if (expected.RowsSeen == expected.Rows) return "";
    return Differs("rows", expected.Rows, expected.RowsSeen);
}
