# Most of a file's compile time goes to reading the Qt headers (and GoogleTest's in the tests):
# each target reads the ones its files use most once, precompiled.
option(QUORBIX_PRECOMPILE_HEADERS "Precompile the Qt and GoogleTest headers of each target" ON)

set(quorbix_core_headers
  <QByteArray> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject> <QPointer>
  <QString> <QStringList> <QVariant> <functional> <memory> <string> <vector>)
set(quorbix_widget_headers
  <QAction> <QApplication> <QBoxLayout> <QComboBox> <QDialog> <QFrame> <QGroupBox> <QLabel>
  <QLineEdit> <QMenu> <QPlainTextEdit> <QPushButton> <QTabWidget> <QTimer> <QToolButton>
  <QTreeWidget> <QWidget>)

# quorbix_precompile(<target> [WIDGETS] [GTEST]): the Qt Core headers, with WIDGETS the
# widgets', with GTEST GoogleTest's.
function(quorbix_precompile target)
  if(NOT QUORBIX_PRECOMPILE_HEADERS)
    return()
  endif()
  cmake_parse_arguments(ARG "WIDGETS;GTEST" "" "" ${ARGN})
  set(headers ${quorbix_core_headers})
  if(ARG_WIDGETS)
    list(APPEND headers ${quorbix_widget_headers})
  endif()
  if(ARG_GTEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  foreach(header IN LISTS headers)
    target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
endfunction()
