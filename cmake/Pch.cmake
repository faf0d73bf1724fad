# Precompiled headers. Most files of the tree read the same standard and Qt headers, and parsing
# them is most of a small file's compile time: with -DZEM_PCH=ON each target of several files
# compiles them once. The set depends on what the target may include (the Qt modules and
# GoogleTest that reach it through its links). Off by default: with GCC each target's header
# took as long as a dozen of its files to compile, and one header per target did not pay.

option(ZEM_PCH "Precompile the common headers of each target" OFF)

set(ZEM_PCH_CORE
  <algorithm> <array> <cmath> <cstring> <functional> <map> <memory> <optional> <string>
  <unordered_map> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap>
  <QObject> <QPointer> <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QVariant>)
set(ZEM_PCH_WIDGETS
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHeaderView> <QKeyEvent> <QLabel>
  <QLineEdit> <QListWidget> <QMainWindow> <QMenu> <QPainter> <QPushButton> <QToolBar>
  <QTreeWidget> <QVBoxLayout> <QWidget>)
set(ZEM_PCH_TESTS <gtest/gtest.h> <QTemporaryDir>)
set(ZEM_PCH_QTEST <QTest>)

# Targets made by our functions (cmake/Zemvik.cmake) ask for their headers here.
function(zem_pch_candidate name)
  set_property(GLOBAL APPEND PROPERTY ZEM_PCH_TARGETS ${name})
endfunction()

# The targets whose usage requirements (include folders) reach <target>: its own links, and
# theirs through their interfaces; a private link of a static library passes on no headers.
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

# Called once every target exists (the end of the top CMakeLists.txt).
function(zem_precompile_headers)
  if(NOT ZEM_PCH)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY ZEM_PCH_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 3)
      continue() # the header would cost more than it saves
    endif()
    zem_pch_reach(${t} reach)
    if(NOT "Qt6::Core" IN_LIST reach)
      continue()
    endif()
    set(headers ${ZEM_PCH_CORE})
    if("Qt6::Widgets" IN_LIST reach)
      list(APPEND headers ${ZEM_PCH_WIDGETS})
    endif()
    if("GTest::gtest" IN_LIST reach OR "GTest::GTest" IN_LIST reach)
      list(APPEND headers ${ZEM_PCH_TESTS})
      if("Qt6::Test" IN_LIST reach)
        list(APPEND headers ${ZEM_PCH_QTEST})
      endif()
    endif()
    target_precompile_headers(${t} PRIVATE ${headers})
  endforeach()
endfunction()
