// A store's new file is named in its target's folder, and where the usual
// name would pass what the system's file functions take, a shorter one
// still in that folder: a target the system accepts always gets a new file.
#include <gtest/gtest.h>

#include <string>

#include "platform/side_file_name.h"

namespace {

std::string Folder(uint32_t length) {
    std::string folder = "/";
    while (folder.size() + 2 <= length) folder += "d/";
    folder.resize(length - 1);
    return folder + "/";
}

}  // namespace

TEST(SideFileName, UsualNameBesideTheTarget) {
    FilePath out;
    ASSERT_TRUE(SideFileName("/a/b/picture.tif", 0x0123abcdu, &out));
    EXPECT_EQ("/a/b/.~vt0123abcd.tmp", std::string(out.Text));
    ASSERT_TRUE(SideFileName("plain.tif", 0xffffffffu, &out));
    EXPECT_EQ(".~vtffffffff.tmp", std::string(out.Text));
}

TEST(SideFileName, ShorterNamesWhereTheUsualOneWouldNotFit) {
    struct Case {
        uint32_t FolderLength;  // bytes through the last separator
        const char* Name;       // what follows the folder, "" when none fits
    };
    const Case cases[] = {
        {FilePathLimit - 16, ".~vt89abcdef.tmp"},
        {FilePathLimit - 15, "~89abcdef"},
        {FilePathLimit - 9, "~89abcdef"},
        {FilePathLimit - 8, "~9abcdef"},
        {FilePathLimit - 2, "~f"},
        {FilePathLimit - 1, "f"},
        {FilePathLimit, ""},
    };
    for (const Case& c : cases) {
        std::string folder = Folder(c.FolderLength);
        std::string target = folder + "x";
        if (target.size() > FilePathLimit) target = folder;
        FilePath out;
        bool made = SideFileName(target.c_str(), 0x89abcdefu, &out);
        SCOPED_TRACE(c.FolderLength);
        if (c.Name[0] == '\0') {
            EXPECT_FALSE(made);
            continue;
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(folder + c.Name, std::string(out.Text));
        EXPECT_LE(std::string(out.Text).size(), FilePathLimit);
    }
}
