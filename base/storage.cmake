# Packer, property sets and name redirection.
list(APPEND MBASE74_SOURCES
  storage/bytearrayvs6.cpp
  storage/compressor.cpp
  storage/propertyset.cpp
  storage/summinfo.cpp
  storage/redirect.cpp)
list(APPEND MBASE74_LIBS platform_storage)
list(APPEND MBASE74_TEST_SOURCES
  storage/tests/compressor_test.cpp
  storage/tests/propertyset_test.cpp
  storage/tests/redirect_test.cpp)
