// The file header (8 bytes, 16 for BigTIFF) and the first image file
// directory. Only the first IFD is read: the offset of a next one is never
// looked at.
#pragma once

// Every field of the description := its not-given value; tables := none
// (without releasing: the driver released them when the last read ended).
void ResetDescription();
// Reads the header and the first IFD of the just-opened input file. Returns
// whether the directory's entry count was read (the description was reset).
bool ReadHeaderAndDirectory();
