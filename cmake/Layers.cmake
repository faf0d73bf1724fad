# The include check: after every area is known, the build writes their folders, files and
# dependencies to layers-manifest.cmake, and CTest runs cmake/check_layers.cmake over the tree.
# A file may include the headers of its own area and of the areas its area links (directly or
# through them); an include of any other area's header runs upward or sideways and fails the test.

function(zem_write_layers_manifest)
  get_property(areas GLOBAL PROPERTY ZEM_AREAS)
  set(text "# Written by cmake/Layers.cmake: the areas, their folders, files and dependencies.\n")
  string(APPEND text "set(ZEM_AREAS \"${areas}\")\n")
  foreach(area IN LISTS areas)
    foreach(what FOLDER FILES DEPS TEST_DEPS)
      get_property(value GLOBAL PROPERTY ZEM_AREA_${what}_${area})
      string(APPEND text "set(ZEM_AREA_${what}_${area} \"${value}\")\n")
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/layers-manifest.cmake CONTENT "${text}" @ONLY)
endfunction()

function(zem_add_layers_check)
  zem_write_layers_manifest()
  add_test(NAME include_layers
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}
            -DMANIFEST=${CMAKE_BINARY_DIR}/layers-manifest.cmake
            -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
  # The check itself: each of these includes ran the wrong way once and must stay refused.
  set(probes
    "data/access/acl.cpp>base/ui/appdata.h"
    "data/reference/agents.cpp>base/ui/appdata.h"
    "data/session/datasource.h>data/access/acl.h"
    "base/foundation/uiutilities.cpp>base/ui/charformat.h"
    "base/ui/appdata.cpp>base/addins/addinsmanager.h"
    "base/script/scriptsite.cpp>base/ui/appdata.h"
    "database/access/procs_tree.cpp>database/reference/placerules.h"
    "database/registry.cpp>database/access/procedures.h"
    "database/connection.cpp>platform/oledb/provider.h"
    "platform/oledb/provider.cpp>database/tool/dbtool.h"
    "platform/core/variant.cpp>platform/com/unknown.h")
  string(REPLACE ";" "," probes "${probes}")
  add_test(NAME include_layers_refuses
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}
            -DMANIFEST=${CMAKE_BINARY_DIR}/layers-manifest.cmake -DPROBES=${probes}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
endfunction()
