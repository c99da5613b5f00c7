/*
 * Maps image-list indexes to icons. A sorted static table links each index to a bundled icon file
 * and a style pixmap; t_image_list::icon finds the index by binary search, takes the file from the
 * resources when it exists and the style's standard icon otherwise, and caches the result per
 * index. The resources are registered on the first lookup of any icon. One
 * Tdata_module_images_all, made on first use, holds the list, and window_picture gives the large
 * pictures by the same file-or-fallback rule.
 */
#include "image_list.h"

#include <QApplication>
#include <QFile>
#include <QStyle>

#include <algorithm>

// Resources of a static library are registered by hand; this must stay outside a namespace.
static void init_quorbix_icons()
{
    Q_INIT_RESOURCE(quorbix_icons);
}

namespace {

QIcon standard_icon(int pixmap)
{
    // Needs a QApplication, since the style comes from it; the int is cast back to a standard
    // pixmap.
    return QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(pixmap));
}

QIcon bundled_or_standard(const QString &path, int fallback)
{
    // The static's initialiser runs on the first call only, so the resources are registered once
    // and before the first QFile::exists.
    static const bool registered = (init_quorbix_icons(), true);
    Q_UNUSED(registered);
    // A file absent from the resources falls back to the style's standard icon.
    if (QFile::exists(path))
        return QIcon(path);
    return standard_icon(fallback);
}

const t_image_list_entry *find_entry(int index)
{
    const auto &entries = t_image_list::entries();
    // lower_bound finds the first entry not below the index, and the equality check turns a near
    // miss into null: for index 3 it lands on 5, so 3 is unmapped.
    const auto it = std::lower_bound(entries.begin(), entries.end(), index,
                                     [](const t_image_list_entry &e, int i) { return e.index < i; });
    return it != entries.end() && it->index == index ? &*it : nullptr;
}

} // namespace

// Built on the first call and kept for the run; find_entry's binary search relies on the rows
// staying in index order, so a new row must go in its place.
const std::vector<t_image_list_entry> &t_image_list::entries()
{
    // Sorted by index. The comment names what shows the picture.
    static const std::vector<t_image_list_entry> table = {
        {0, "go-jump.png", QStyle::SP_ArrowForward},                     // Go
        {1, "document-new.png", QStyle::SP_FileDialogNewFolder},         // New, New item
        {5, "text-x-generic-template.png", QStyle::SP_FileIcon},         // language's initial file
        {19, "package-x-generic.png", QStyle::SP_FileIcon},              // program project
        {20, "application-x-sharedlib.png", QStyle::SP_FileIcon},        // library, library project
        {37, "x-office-document-template.png", QStyle::SP_FileIcon},     // project template
        {46, "go-previous.png", QStyle::SP_ArrowBack},                   // Back
        {50, "view-refresh.png", QStyle::SP_BrowserReload},              // Refresh
        {52, "go-next.png", QStyle::SP_ArrowForward},                    // Next
        {59, "go-up.png", QStyle::SP_ArrowUp},                           // Up
        {99, "contact-new.png", QStyle::SP_FileDialogNewFolder},         // Register
        {102, "utilities-terminal.png", QStyle::SP_FileDialogDetailedView}, // Log
        {105, "application-x-firmware.png", QStyle::SP_DriveHDIcon},     // board
        {141, "dialog-information.png", QStyle::SP_MessageBoxInformation}, // log line
        {143, "drive-removable-media.png", QStyle::SP_DriveFDIcon},      // device
        {152, "system-users.png", QStyle::SP_ComputerIcon},              // server administration
        {164, "edit-find-replace.png", QStyle::SP_FileDialogContentsView}, // Replace
        {177, "edit-undo.png", QStyle::SP_DialogCancelButton},           // Cancel changes
        {235, "system-run.png", QStyle::SP_CommandLink},                 // compiler
        {262, "dialog-password.png", QStyle::SP_DialogOkButton},         // Login
        {293, "edit-delete.png", QStyle::SP_TrashIcon},                  // Delete
        {310, "x-office-spreadsheet.png", QStyle::SP_FileDialogListView}, // catalogue
        {319, "computer.png", QStyle::SP_ComputerIcon},                  // architecture
        {335, "system-log-out.png", QStyle::SP_DialogCloseButton},       // Logout
        {336, "document-save.png", QStyle::SP_DialogSaveButton},         // Apply, Save
        {339, "application-exit.png", QStyle::SP_TitleBarCloseButton},   // Quit
        {369, "mail-unread.png", QStyle::SP_FileIcon},                   // e-mail address
        {375, "security-medium.png", QStyle::SP_DialogHelpButton},       // Recover password
        {393, "preferences-system-windows.png", QStyle::SP_FileDialogInfoView}, // Detail panel
        {414, "edit-find.png", QStyle::SP_FileDialogContentsView},       // Find next
        {422, "application-x-generic.png", QStyle::SP_FileIcon},         // plain catalogue item
        {429, "list-remove.png", QStyle::SP_TrashIcon},                  // Remove
        {440, "user-bookmarks.png", QStyle::SP_DirIcon},                 // my libraries
        {447, "folder-open.png", QStyle::SP_DirOpenIcon},                // project's file list
        {486, "document-properties.png", QStyle::SP_FileDialogInfoView}, // Properties
        {499, "mail-send.png", QStyle::SP_DialogApplyButton},            // Recover
        {509, "edit-select-all.png", QStyle::SP_FileDialogContentsView}, // Replace all
        {512, "list-add.png", QStyle::SP_FileDialogNewFolder},           // Add my library
        {528, "insert-link.png", QStyle::SP_FileLinkIcon},               // post-link step
        {529, "changes-prevent.png", QStyle::SP_DialogNoButton},         // Lock filter
        {535, "changes-allow.png", QStyle::SP_DialogYesButton},          // Unlock filter, Edit
        {658, "preferences-desktop-locale.png", QStyle::SP_FileIcon},    // computer language
        {791, "bookmark-new.png", QStyle::SP_FileDialogNewFolder},       // Add system library
        {819, "x-office-address-book.png", QStyle::SP_DirHomeIcon},      // manufacturer
        {857, "text-x-generic.png", QStyle::SP_FileIcon},                // document, source file
        {875, "media-removable.png", QStyle::SP_DriveFDIcon},            // device family
        {882, "emblem-system.png", QStyle::SP_DirIcon},                  // flag category
        {884, "mail-mark-important.png", QStyle::SP_FileIcon},           // compiler flag
        {960, "user-available.png", QStyle::SP_DialogOkButton},          // Login (login window)
        {962, "avatar-default.png", QStyle::SP_DirHomeIcon},             // account
        {966, "user-info.png", QStyle::SP_DirHomeIcon},                  // user name page
        {973, "folder-new.png", QStyle::SP_FileDialogNewFolder},         // New project
        {974, "window-new.png", QStyle::SP_TitleBarNormalButton},        // Explore (tree)
        {976, "network-workgroup.png", QStyle::SP_DriveNetIcon},         // Nuvels
        {1000, "network-server.png", QStyle::SP_DriveNetIcon},           // server
        {1001, "folder-remote.png", QStyle::SP_DriveNetIcon},            // client root, Explore
    };
    return table;
}

bool t_image_list::is_mapped(int index) const
{
    // Unmapped indexes still give an icon, the generic one; this tells the two apart.
    return find_entry(index) != nullptr;
}

QIcon t_image_list::icon(int index) const
{
    // A negative index means no picture and is not cached.
    if (index < 0)
        return QIcon();
    // Mapped and unmapped results alike are cached, so each index costs one search and one file
    // check.
    const auto cached = m_cache.constFind(index);
    if (cached != m_cache.constEnd())
        return *cached;
    QIcon result;
    // For index 50 the file is :/icons/small/view-refresh.png, or the style's reload icon when
    // that file is absent; an index not in the table, such as 2, gets the generic application
    // icon.
    if (const t_image_list_entry *entry = find_entry(index))
        result = bundled_or_standard(QStringLiteral(":/icons/small/") + QLatin1String(entry->file),
                                     entry->fallback);
    else
        result = bundled_or_standard(QStringLiteral(":/icons/small/application-x-generic.png"),
                                     QStyle::SP_FileIcon);
    m_cache.insert(index, result);
    return result;
}

Tdata_module_images_all &data_module_images_all()
{
    // A function-local static: made on the first call and kept until the program exits.
    static Tdata_module_images_all module;
    return module;
}

QIcon image_list_icon(int index)
{
    return data_module_images_all().il_all_enabled_16_16.icon(index);
}

QIcon window_picture(t_window_picture picture)
{
    // Large pictures are not cached; each call checks the resource file again.
    switch (picture) {
    case t_window_picture::information:
        return bundled_or_standard(QStringLiteral(":/icons/large/dialog-information.png"),
                                   QStyle::SP_MessageBoxInformation);
    case t_window_picture::question:
        return bundled_or_standard(QStringLiteral(":/icons/large/dialog-question.png"),
                                   QStyle::SP_MessageBoxQuestion);
    case t_window_picture::error:
        return bundled_or_standard(QStringLiteral(":/icons/large/dialog-error.png"),
                                   QStyle::SP_MessageBoxCritical);
    case t_window_picture::log:
        return bundled_or_standard(QStringLiteral(":/icons/large/utilities-terminal.png"),
                                   QStyle::SP_FileDialogDetailedView);
    case t_window_picture::server:
        return bundled_or_standard(QStringLiteral(":/icons/large/network-server.png"),
                                   QStyle::SP_DriveNetIcon);
    }
    // Reached only by a value outside the enum's listed pictures.
    return standard_icon(QStyle::SP_FileIcon);
}
