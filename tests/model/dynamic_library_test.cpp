/*
 * Checks the version text and that load_library opens a shared library only from an absolute path.
 * get_library_proc finds exported symbols in that library and returns nullptr for unknown ones,
 * and load_library returns nullptr for relative names or missing files.
 */
#include "model/dynamic_library.h"
#include "model/version_text.h"

#include <QFileInfo>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(SharedRoutines, VersionText)
{
    EXPECT_EQ(get_version_text(), "quorbix IDE v7.3");
}

TEST(SharedRoutines, LoadsLibrariesByAbsolutePathOnly)
{
    // Qt's core library is always there; find its absolute path through one of its symbols.
    Dl_info info{};
    // dladdr on the address of qVersion reports the file that holds Qt's core library, which gives
    // a real absolute path to load.
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&::qVersion), &info), 0);
    const QString path = QString::fromLocal8Bit(info.dli_fname);
    ASSERT_TRUE(path.startsWith('/')) << path.toStdString();

    auto library = load_library(path);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(get_library_proc(*library, "qVersion"), nullptr);
    EXPECT_EQ(get_library_proc(*library, "no_such_entry_here"), nullptr);

    EXPECT_EQ(load_library(QFileInfo(path).fileName()), nullptr) << "a relative name is never searched for";
    EXPECT_EQ(load_library("/no/such/library.so"), nullptr);
}
