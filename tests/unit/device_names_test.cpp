// The names Windows keeps for devices, in any case, folder and extension,
// told apart from ordinary names that only look like them. Checked on every
// system, since the check opens nothing.
#include <gtest/gtest.h>

#include <string>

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

// The check as it runs on names decoded from the ANSI code page: Windows
// reads the superscripts one to three as port digits, and a double-byte
// character (here U+8868, whose code page 932 form ends in the byte 0x5C)
// is one character, never a separator.
TEST(DeviceNames, DecodedNamesAreCheckedByCharacter) {
    struct Case {
        std::u16string Name;
        bool Reserved;
    };
    const Case cases[] = {
        {u"COM\u00B9.tif", true},   {u"LPT\u00B2.tif", true},  {u"c:\\x\\com\u00B3", true},
        {u"COM\u00B4.tif", false},  {u"COM\u2074.tif", false}, {u"\u8868NUL.tif", false},
        {u"\u8868\\NUL.tif", true}, {u"NUL\u8868.tif", false}, {u"dir\\\u8868\\con.x", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Reserved, IsReservedDeviceUnits(c.Name.data(), static_cast<uint32_t>(c.Name.size())))
            << "case " << (&c - cases);
    }
}
