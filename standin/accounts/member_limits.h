#pragma once

#include <QtGlobal>

// How much one member may put into the server: every text a member sends is held to a length
// (in characters) and every list a member adds to to a count, so that what the server stores
// and what its listings send back stay bounded whoever asks. A request over a limit is
// refused with a reason before anything is stored.
namespace standin::member_limits {

// User names, first and last names, group and library names.
inline constexpr qsizetype name_length = 64;
// One folder or document name, and a library's header file name.
inline constexpr qsizetype file_name_length = 128;
// A path inside a member's folders, and a library's source project file name.
inline constexpr qsizetype path_length = 1024;
// Descriptions of members and libraries.
inline constexpr qsizetype description_length = 4096;
// The longest e-mail address that can be delivered.
inline constexpr qsizetype email_length = 254;

// Libraries one member registers.
inline constexpr qsizetype libraries_per_member = 200;
// Groups one member owns or belongs to, and the members of one group.
inline constexpr qsizetype groups_per_member = 50;
inline constexpr qsizetype members_per_group = 50;
// Libraries listed to everyone (public and system libraries together).
inline constexpr qsizetype listed_libraries = 2000;

// The most characters of text one record carries at these limits (its key, a GUID, included).
inline constexpr qsizetype key_length = 38;
inline constexpr qsizetype member_record_text =
    key_length + 3 * name_length + description_length + email_length + name_length /* status */;
inline constexpr qsizetype library_record_text =
    key_length + name_length + description_length + file_name_length + path_length;
// So the public-library listing carries at most this much text, whoever registered what, and
// the member list at most member_record_text for each member.
inline constexpr qsizetype library_listing_text = listed_libraries * library_record_text;

// Lengths are counted in characters as people count them, Unicode code points (an emoji is
// one, however many UTF-16 units it takes). A file or folder name is held besides to what the
// file system takes of one name, 255 bytes of UTF-8, so that a name of 128 characters outside
// ASCII is refused with that reason rather than failing on disk.
inline constexpr qsizetype file_name_bytes = 255;
// A newly chosen password; logging in takes any.
inline constexpr qsizetype password_length = 128;

// Documents one folder holds and folders one member has (at any depth, the server's own build
// folders among them): a folder's listing stays below about 24 MB, whoever made what (5,000
// items of a path and names at the most bytes the file system takes).
inline constexpr qsizetype documents_per_folder = 5000;
inline constexpr qsizetype folders_per_member = 5000;
// Source files one project lists (as many as a folder holds): what the server keeps of which
// files each project lists, and what opening the project sends back, stay bounded.
inline constexpr qsizetype sources_per_project = documents_per_folder;

} // namespace standin::member_limits
