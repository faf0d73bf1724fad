# The grid controls: the owner-drawn grid, its in-place editor and popups, and the grids that keep
# their own texts or typed cells.
list(APPEND MBASE74_SOURCES
  grids/griddraw.h
  grids/griddraw.cpp
  grids/gridcontrol.h
  grids/gridcontrol.cpp
  grids/gridview.h
  grids/gridpaint.cpp
  grids/gridinput.cpp
  grids/gridedit.h
  grids/gridedit.cpp
  grids/textgrid.h
  grids/textgrid.cpp
  grids/typedgrid.h
  grids/typedgrid.cpp)
list(APPEND MBASE74_LIBS platform_ui Qt6::Widgets)
list(APPEND MBASE74_TEST_SOURCES
  grids/tests/gridfixture.h
  grids/tests/geometry_test.cpp
  grids/tests/input_test.cpp
  grids/tests/editors_test.cpp
  grids/tests/typedgrid_test.cpp
  grids/tests/pictures_test.cpp)
