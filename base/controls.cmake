# Controls of the common library: bars, docking and result bars, menus from text, date, colour,
# border and font controls, edits with a dots button, the dialog splitter and data exchange.
list(APPEND MBASE74_SOURCES
  controls/customctrl.h
  controls/customctrl.cpp
  controls/bmenu.h
  controls/bmenu.cpp
  controls/fontmaps.h
  controls/fontmaps.cpp
  controls/border.h
  controls/border.cpp
  controls/colorpicker.h
  controls/colorpicker.cpp
  controls/calendar.h
  controls/calendar.cpp
  controls/datecombo.h
  controls/datecombo.cpp
  controls/editdots.h
  controls/editdots.cpp
  controls/sizingbar.h
  controls/sizingbar.cpp
  controls/flatbars.h
  controls/flatbars.cpp
  controls/dlgsplit.h
  controls/dlgsplit.cpp
  controls/smallctrls.h
  controls/smallctrls.cpp
  controls/formatpages.h
  controls/formatpages.cpp
  controls/fontcombos.h
  controls/fontcombos.cpp
  controls/fontpage.h
  controls/fontpage.cpp
  controls/tabsplitter.h
  controls/tabsplitter.cpp
  controls/tabpages.h
  controls/tabpages.cpp
  controls/zoombars.h
  controls/zoombars.cpp)
list(APPEND MBASE74_LIBS platform_ui Qt6::Widgets)
list(APPEND MBASE74_TEST_SOURCES
  controls/tests/menu_test.cpp
  controls/tests/formats_test.cpp
  controls/tests/dates_test.cpp
  controls/tests/pickers_test.cpp
  controls/tests/edits_test.cpp
  controls/tests/bars_test.cpp
  controls/tests/pictures_test.cpp
  controls/tests/fonts_test.cpp
  controls/tests/tabs_test.cpp
  controls/tests/zoombars_test.cpp)
