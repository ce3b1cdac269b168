// What the tool's query promised about the image, held against every band
// that the reads deliver: if the input was replaced between the query and
// the read, the BMP headers already planned would disagree with its rows.
#pragma once
#include <cstdint>
#include <string>

#include "vortiff.h"

struct BandExpectation {
    int32_t Width = 0;
    int32_t Rows = 0;      // rows of the whole output
    uint16_t BitCount = 0;
    uint8_t Separated = 0;
    uint16_t Predictor = 1;
    int64_t RowsSeen = 0;  // rows of the bands checked so far
};

// "" when the band fits what was expected (and counts its rows), else what differs.
std::string CheckBand(BandExpectation* expected, const VortiffBitmapInfoHeader& band, const TIFFExtraInfo& extra);
// "" when the bands delivered every expected row, else what is missing.
std::string CheckAllRows(const BandExpectation& expected);
