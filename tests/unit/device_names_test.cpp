// The names Windows keeps for devices, in any case, folder and extension,
// told apart from ordinary names that only look like them. Checked on every
// system, since the check opens nothing.
#include <gtest/gtest.h>

#include "platform/device_names.h"

TEST(DeviceNames, ReservedNamesAreFoundWhereverTheyStand) {
    const char* reserved[] = {"NUL", "nul", "NuL.tif", "nul.x.tif", "dir\\nul.tif", "C:\\a\\b\\COM1", "c:/x/lpt9.txt",
                              "CON", "con.bmp", "PRN", "AUX.tif", "COM1:", "LPT1", "NUL .tif", "C:NUL",
                              "CONIN$", "conout$", "\\\\.\\PhysicalDrive0", "//./COM3"};
    for (const char* name : reserved) EXPECT_TRUE(IsReservedDeviceName(name)) << name;
}

TEST(DeviceNames, OrdinaryNamesThatLookLikeThemAreNot) {
    const char* ordinary[] = {"null.tif", "nul_x.tif", "COM0", "COM10", "LPT", "console.tif", "a.nul", "nul\\x.tif",
                              "dir/connect.tif", "picture.tif", "\\\\server\\share\\x.tif", "\\\\?\\C:\\x.tif", "COMA"};
    for (const char* name : ordinary) EXPECT_FALSE(IsReservedDeviceName(name)) << name;
}
