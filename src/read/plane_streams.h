// Separate planes (PlanarConfiguration 2) decoded side by side: each kept
// plane has a strip stream of its own, and one of them is active at a
// time: the strip input, its decoder and the chunk map then work on that
// plane's strips. Switching parks the active stream's small records and
// seeks the file to where the other plane's strip goes on, so memory stays
// flat whatever the planes' size: one strip buffer and decoder per plane.
// With contiguous samples there is one plane, plane 0, and nothing here
// costs anything.
#pragma once
#include <cstdint>

#include "tiff/image_description.h"

// The planes a read decodes and the chunks of each, once RowsPerStrip is
// resolved; a new read starts on plane 0.
void PlanPlanes(const ImageDescription& d);
// Makes plane p's stream the active one (p below PlaneCount).
void SwitchPlane(uint32_t p);
// Every plane's stream starts afresh at chunk `strip`; plane 0 is active.
void StartPlanesAtStrip(uint32_t strip);
// Every plane's uncompressed strip `strip` opened at byte skip, where row
// rowsAbove of it begins, as the strip input opens one (OpenStripAt); plane
// 0 is active after. False, with nothing changed, unless every plane's
// strip holds those bytes within the file layer's reach.
bool OpenPlanesAtRow(uint32_t strip, uint32_t rowsAbove, uint64_t skip);
// Planes 1 on begin a file row, as the strip input begins plane 0's
// (BeginFileRow); plane 0 is active after.
void BeginOtherPlaneRows();
