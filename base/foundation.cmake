# Kinds, patterns, formatting, numbers in words and small utilities of the common library.
list(APPEND MBASE74_SOURCES
  foundation/elementtype.h
  foundation/viewinfo.h
  foundation/viewinfo.cpp
  foundation/numbertext.h
  foundation/numbertext.cpp
  foundation/patterns.h
  foundation/patterns.cpp
  foundation/datetext.h
  foundation/datetext.cpp
  foundation/numbers.h
  foundation/numbers.cpp
  foundation/optionalargs.h
  foundation/optionalargs.cpp
  foundation/utilities.h
  foundation/utilities.cpp
  foundation/uiutilities.h
  foundation/uiutilities.cpp
  foundation/spellwords.h
  foundation/spellwords.cpp
  foundation/spellnumber.h
  foundation/spellnumber.cpp)
list(APPEND MBASE74_LIBS platform_core platform_com platform_ui Qt6::Core Qt6::Gui)
list(APPEND MBASE74_TEST_SOURCES
  foundation/tests/profilefixture.h
  foundation/tests/qstringprint.h
  foundation/tests/viewinfo_test.cpp
  foundation/tests/patterns_test.cpp
  foundation/tests/datetext_test.cpp
  foundation/tests/numbers_test.cpp
  foundation/tests/optionalargs_test.cpp
  foundation/tests/utilities_test.cpp
  foundation/tests/uiutilities_test.cpp
  foundation/tests/spellnumber_test.cpp)
