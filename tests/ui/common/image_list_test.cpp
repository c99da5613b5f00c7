/*
 * Checks the small icon list: its count, that every index the IDE names maps to a drawable icon,
 * that the index-to-file table is sorted and each file exists in the resources, and what unmapped
 * or negative indexes give.
 */
#include "ui/common/image_list.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Every picture index the IDE's items, actions and windows name.
const int used_indexes[] = {0,   1,   5,   19,  20,  37,  46,  50,  52,  59,  99,  102,
                            105, 141, 143, 152, 164, 177, 235, 262, 293, 310, 319, 335,
                            336, 339, 369, 375, 393, 414, 422, 429, 440, 447, 486, 499,
                            509, 512, 528, 529, 535, 658, 791, 819, 857, 875, 882, 884,
                            960, 962, 966, 973, 974, 976, 1000, 1001};

TEST(ImageList, EveryUsedIndexHasItsOwnIcon)
{
    const t_image_list &list = data_module_images_all().il_all_enabled_16_16;
    EXPECT_EQ(list.count(), 1002);
    for (int index : used_indexes) {
        EXPECT_TRUE(list.is_mapped(index)) << index;
        const QIcon icon = list.icon(index);
        EXPECT_FALSE(icon.isNull()) << index;
        EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << index;
    }
}

TEST(ImageList, EveryMappedIconIsBundled)
{
    int previous = -1;
    for (const t_image_list_entry &entry : t_image_list::entries()) {
        // Strictly increasing indexes also rule out duplicates in the table.
        EXPECT_GT(entry.index, previous) << "the table must stay sorted";
        previous = entry.index;
        const QString path = QStringLiteral(":/icons/small/") + QLatin1String(entry.file);
        // A missing file ends the test at once, since the width check below would mean nothing.
        ASSERT_TRUE(QFile::exists(path)) << entry.file;
        EXPECT_GE(QImage(path).width(), 16) << entry.file;
    }
    for (t_window_picture p : {t_window_picture::information, t_window_picture::question,
                               t_window_picture::error, t_window_picture::log, t_window_picture::server})
        EXPECT_FALSE(window_picture(p).pixmap(48, 48).isNull());
}

TEST(ImageList, UnmappedIndexesGiveANeutralIconAndNoPictureGivesNone)
{
    // Index 1002 is one past the last, since count is 1002, and 5000 is far past it; both still
    // get a non-null icon, while -1 gives a null one.
    for (int index : {2, 600, 1002, 5000}) {
        EXPECT_FALSE(image_list_icon(index).isNull()) << index;
        EXPECT_FALSE(data_module_images_all().il_all_enabled_16_16.is_mapped(index));
    }
    EXPECT_TRUE(image_list_icon(-1).isNull());
}

} // namespace
