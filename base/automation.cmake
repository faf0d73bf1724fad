# Currency arithmetic and the id enumerator behind the collections' For Each.
list(APPEND MBASE74_SOURCES
  automation/currencyops.cpp
  automation/enumlongarray.cpp)
list(APPEND MBASE74_LIBS platform_com)
list(APPEND MBASE74_TEST_SOURCES
  automation/tests/currencyops_test.cpp
  automation/tests/enumlongarray_test.cpp)
