/*
 * Tests the conversion of decimal byte lists, separated by commas or blanks, to raw bytes, and the
 * saving of such a list to a file.
 */
#include "tables/byte_list.h"
#include "tables/quorbix_error.h"

#include "temp_home.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(ByteList, ConvertsValues)
{
    struct Case
    {
        const char *list;
        QByteArray bytes;
    };
    // As the expected bytes show, values outside 0..255 are taken modulo 256: 300 gives 0x2c (300
    // - 256 = 44), -1 gives 0xff. Blanks and commas both act as separators.
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"65,66,67", "ABC"},
        {" 65 , 66 ,67 ", "ABC"},
        {"65 66,67", "ABC"},
        {"300,-1,+0", QByteArray("\x2c\xff\x00", 3)},
        {"0,255", QByteArray("\x00\xff", 2)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(byte_list_to_text(c.list), c.bytes) << c.list;

    // An empty item, a leading or trailing comma, a non-digit, hex, a value beyond int range and a
    // semicolon each raise t_error.
    for (const char *bad : {"65,,66", "65,", ",65", "6a", "0x41", "99999999999", "65;66"})
        EXPECT_THROW(byte_list_to_text(bad), t_error) << bad;
}

TEST(ByteList, SavesFiles)
{
    TempHome home;
    const QString path = home.path() + "/out.bin";
    ASSERT_TRUE(save_byte_list_to_file("65,66,67", path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "ABC");
    f.close();

    ASSERT_TRUE(save_byte_list_to_file("", path));
    EXPECT_EQ(QFile(path).size(), 0);

    EXPECT_THROW(save_byte_list_to_file("1,,2", path), t_error);
    // A folder that does not exist makes the save answer false, whereas a malformed list raises.
    EXPECT_FALSE(save_byte_list_to_file("1,2", home.path() + "/missing/out.bin"));
}
