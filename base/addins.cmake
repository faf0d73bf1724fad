# Add-ins: the manager, their registration and the add-ins dialog.
list(APPEND MBASE74_SOURCES
  addins/addinsmanager.h
  addins/addinsmanager.cpp
  addins/addinregistration.cpp
  addins/addinsdialog.h
  addins/addinsdialog.cpp
  addins/addinslist.h
  addins/addinslist.cpp)
list(APPEND MBASE74_LIBS platform_com platform_ui Qt6::Widgets)
list(APPEND MBASE74_TEST_SOURCES
  addins/tests/addins_test.cpp
  addins/tests/addinsdialog_test.cpp)

# zem_test_addin(<letter> <flags> <menu items> <command> <result> <may close> <after register>
#                <raise command> <item object> [<definitions>...])
# One build of the tests' add-in library with its own class and answers.
function(zem_test_addin letter flags items command result mayclose after raise object)
  set(name zem_test_addin_${letter})
  add_library(${name} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/addins/tests/testaddin.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # Qt's headers only: the library's calls into the program are bound to the program's symbols.
  target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name} PRIVATE
    ADDIN_LETTER=u'${letter}' ADDIN_FLAGS=${flags} ADDIN_MENU_ITEMS=${items} ADDIN_COMMAND=${command}
    ADDIN_COMMAND_RESULT=${result} ADDIN_MAY_CLOSE=${mayclose} ADDIN_AFTER_REGISTER=${after}
    ADDIN_RAISE_COMMAND=${raise} ADDIN_ITEM_OBJECT=${object} ${ARGN})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden PREFIX "" OUTPUT_NAME addin_${letter})
  add_dependencies(mbase74_tests ${name})
  target_compile_definitions(mbase74_tests PRIVATE ZEM_TEST_ADDIN_${letter}="$<TARGET_FILE:${name}>")
endfunction()

function(zem_addins_test_libraries)
  if(NOT TARGET mbase74_tests)
    return()
  endif()
  # The add-ins call the program's own functions (RegisterClassW, string allocation): the
  # program exports its symbols to the libraries it loads. The main program needs the same.
  set_target_properties(mbase74_tests PROPERTIES ENABLE_EXPORTS ON)
  #              letter flags   items command result close after raise object
  zem_test_addin(A      0x10002 3     5       0      1     0     0     0)
  zem_test_addin(B      0x10003 2     5       7      0     1     0     1)
  zem_test_addin(C      0x00002 0     5       9      1     0     6     0)
  zem_test_addin(D      0x10002 0     0       0      1     0     0     0     ADDIN_REGISTER_FAILS)
endfunction()
cmake_language(DEFER CALL zem_addins_test_libraries)
