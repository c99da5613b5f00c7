#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

#include <vector>

// One picture of the shared image list: the bundled icon behind an index and the Qt
// standard icon shown when that file is missing.
struct t_image_list_entry
{
    int index;
    const char *file; // under ":/icons/small/"
    int fallback;     // a QStyle::StandardPixmap
};

// The shared image list from which every menu, toolbar, tree and list takes its icons by
// index. Indexes that the IDE uses map to bundled theme icons; any other index from 0 on
// gives a neutral icon, a negative index (no picture) a null icon.
class t_image_list
{
public:
    static constexpr int image_count = 1002;

    int count() const { return image_count; }
    QIcon icon(int index) const;
    // True when the index has an icon of its own rather than the neutral one.
    bool is_mapped(int index) const;

    static const std::vector<t_image_list_entry> &entries();

private:
    mutable QHash<int, QIcon> m_cache;
};

// The data module that holds the shared image list for the whole run.
class Tdata_module_images_all
{
public:
    t_image_list il_all_enabled_16_16;
};

// The single instance, made on first use (a QApplication must exist by then).
Tdata_module_images_all &data_module_images_all();

// Shorthand for data_module_images_all().il_all_enabled_16_16.icon(index).
QIcon image_list_icon(int index);

// Large pictures of the IDE's own windows (message, log and busy windows).
enum class t_window_picture { information, question, error, log, server };
QIcon window_picture(t_window_picture picture);
