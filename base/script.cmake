# Script documents: the engine's site, code files, module runs.
list(APPEND MBASE74_SOURCES
  script/codefile.h
  script/codefile.cpp
  script/scripterror.h
  script/scriptdocument.h
  script/scriptdocument.cpp
  script/scriptsite.h
  script/scriptsite.cpp
  script/scriptstorage.cpp
  script/subitems.cpp
  script/scriptdebugger.h
  script/scriptdebugger.cpp
  script/scriptitem.h
  script/scriptitem.cpp
  script/scriptrunner.h
  script/scriptrunner.cpp
  script/eventlist.h
  script/eventlist.cpp
  script/typelibcache.h
  script/typelibcache.cpp)
list(APPEND MBASE74_LIBS platform_script platform_storage platform_ui)
list(APPEND MBASE74_TEST_SOURCES
  script/tests/codefile_test.cpp
  script/tests/scriptdocument_test.cpp
  script/tests/scriptstorage_test.cpp
  script/tests/scriptitem_test.cpp
  script/tests/scriptrunner_test.cpp)
