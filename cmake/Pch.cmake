# Precompiled headers. Most files of the tree read the same standard, Qt and GoogleTest headers,
# and parsing them is most of a small file's compile time. With -DZEM_PCH=ON (the default of
# every build type) the targets share four precompiled headers instead of parsing them per file: Qt
# Core, or Core and Widgets, each with or without GoogleTest, after what reaches a target through
# its links; each is compiled once by a small target of its own (zem_pch_core, zem_pch_core_gtest,
# zem_pch_core_widgets, zem_pch_core_widgets_gtest) and reused by every target of its set. A header made per target did not pay: with GCC each took as
# long as a dozen of its files to compile.
#
# GCC uses a precompiled header only where the compiler's options and the macros are those it was
# made with (-Winvalid-pch says when it does not): the Qt modules and GoogleTest define macros
# (QT_WIDGETS_LIB, GTEST_HAS_PTHREAD ...), hence a header per set, and a target with options of its
# own (an instrumented library of the fuzz build, hidden visibility) keeps parsing its headers. A
# file must still include what it uses.

# Every build type shares them, so that a file compiles the same in the file-by-file build of
# tools/test.sh as in the unity batches of CI and tools/demo.sh, where tools/alone.py parses each file
# on its own with the same header.
option(ZEM_PCH "Share precompiled standard, Qt and GoogleTest headers between targets" ON)

set(ZEM_PCH_CORE
  <algorithm> <array> <cmath> <cstring> <functional> <map> <memory> <optional> <string>
  <unordered_map> <utility> <vector>
  <QBuffer> <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash>
  <QList> <QMap> <QObject> <QPointer> <QRegularExpression> <QSet> <QString> <QStringList>
  <QTimer> <QVariant>)
set(ZEM_PCH_WIDGETS
  <QAbstractButton> <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHeaderView>
  <QKeyEvent> <QLabel> <QLineEdit> <QListWidget> <QMainWindow> <QMenu> <QPainter> <QPushButton>
  <QScrollBar> <QToolBar> <QTreeWidget> <QVBoxLayout> <QWidget>)
# Not <QTest>: Qt's test module defines the folders of each test program as macros that QTest
# reads, so no one header would be valid in two folders.
set(ZEM_PCH_TESTS <gtest/gtest.h> <QTemporaryDir>)

# Targets made by our functions (cmake/Zemvik.cmake) ask for their headers here.
function(zem_pch_candidate name)
  set_property(GLOBAL APPEND PROPERTY ZEM_PCH_TARGETS ${name})
endfunction()

# The targets whose usage requirements (include folders, macros) reach <target>: its own links,
# and theirs through their interfaces; a private link of a static library passes on none.
function(zem_pch_reach target out)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue)
  endif()
  set(seen)
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<" OR item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    get_target_property(iface ${item} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND queue ${iface})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The target that compiles the header of one set of Qt modules and GoogleTest (<set>, the targets
# that define the macros its headers need), made on first use; its name in <out>.
function(zem_pch_shared set out)
  list(JOIN set "_" key)
  string(REGEX REPLACE "(Qt6|GTest)::" "" key "${key}")
  string(TOLOWER "${key}" key)
  set(name zem_pch_${key})
  if(NOT TARGET ${name})
    set(headers ${ZEM_PCH_CORE})
    if("Qt6::Widgets" IN_LIST set)
      list(APPEND headers ${ZEM_PCH_WIDGETS})
    endif()
    set(options ${ZEM_WARNINGS})
    if("GTest::gtest" IN_LIST set)
      list(APPEND headers ${ZEM_PCH_TESTS})
      list(APPEND options ${ZEM_TEST_CODE_OPTIONS})
    endif()
    set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles the precompiled header of ${name}.\n")
    add_library(${name} STATIC ${source})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${options})
    target_link_libraries(${name} PRIVATE ${set})
    target_precompile_headers(${name} PRIVATE ${headers})
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Called once every target exists (the end of the top CMakeLists.txt).
function(zem_precompile_headers)
  if(NOT ZEM_PCH)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY ZEM_PCH_TARGETS)
  # The options a target has unless it asks for its own: those every target starts with (the
  # sanitizers of a sanitized build), our warnings, and for test code its options
  # (zem_test_code_options). The shared headers are made with the same.
  get_directory_property(common DIRECTORY ${PROJECT_SOURCE_DIR} COMPILE_OPTIONS)
  foreach(t IN LISTS targets)
    zem_pch_reach(${t} reach)
    get_target_property(test ${t} ZEM_TEST_CODE)
    set(expected ${common} ${ZEM_WARNINGS})
    if(test)
      list(APPEND expected ${ZEM_TEST_CODE_OPTIONS})
    endif()
    get_target_property(options ${t} COMPILE_OPTIONS)
    get_target_property(visibility ${t} CXX_VISIBILITY_PRESET)
    if(NOT options STREQUAL "${expected}" OR visibility)
      continue() # compiled with options of its own: a shared header is not valid there
    endif()
    if(NOT "Qt6::Core" IN_LIST reach)
      continue()
    endif()
    # The header is made with only the macros that every target of its set defines too: GCC
    # refuses one made with a macro the file lacks, or without one the header reads.
    set(set Qt6::Core)
    if("Qt6::Widgets" IN_LIST reach)
      list(APPEND set Qt6::Widgets)
    endif()
    if(test)
      list(APPEND set GTest::gtest)
    endif()
    zem_pch_shared("${set}" shared)
    target_precompile_headers(${t} REUSE_FROM ${shared})
    # Loading a header costs seconds; the file of a target's moc output reads few headers.
    get_target_property(automoc ${t} AUTOMOC)
    if(automoc)
      get_target_property(folder ${t} BINARY_DIR)
      set_source_files_properties(${folder}/${t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${t}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
