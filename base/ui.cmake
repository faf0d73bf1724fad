# Application state, dialog framework, frames and sheets of the common library.
list(APPEND MBASE74_SOURCES
  ui/aboutbox.h
  ui/aboutbox.cpp
  ui/appdata.h
  ui/appdata.cpp
  ui/browsefolder.h
  ui/browsefolder.cpp
  ui/charformat.h
  ui/charformat.cpp
  ui/controls.h
  ui/controls.cpp
  ui/hcdialog.h
  ui/hcdialog.cpp
  ui/hcsheet.h
  ui/hcsheet.cpp
  ui/inputdialog.h
  ui/inputdialog.cpp
  ui/lookfeel.h
  ui/lookfeel.cpp
  ui/menumanager.h
  ui/menumanager.cpp
  ui/patterndialog.h
  ui/patterndialog.cpp
  ui/selectzdt.h
  ui/selectzdt.cpp
  ui/singleframe.h
  ui/singleframe.cpp
  ui/snapmanager.h
  ui/snapmanager.cpp
  ui/treedialog.h
  ui/treedialog.cpp)
list(APPEND MBASE74_LIBS platform_ui Qt6::Widgets)
list(APPEND MBASE74_TEST_SOURCES
  ui/tests/qtenv.cpp
  ui/tests/appdata_test.cpp
  ui/tests/snap_test.cpp
  ui/tests/dialogs_test.cpp
  ui/tests/sheets_test.cpp)
# The tests load the resource libraries built from resources/.
add_compile_definitions(ZEM_RLL_DIR="${CMAKE_BINARY_DIR}/resources")
function(zem_ui_test_depends)
  if(TARGET mbase74_tests AND TARGET resource_libraries)
    add_dependencies(mbase74_tests resource_libraries)
  endif()
  if(TARGET mbase74_tests)
    target_link_libraries(mbase74_tests PRIVATE Qt6::Test)
  endif()
endfunction()
cmake_language(DEFER CALL zem_ui_test_depends)
