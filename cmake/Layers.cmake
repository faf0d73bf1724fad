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

# Everything `target` links, through areas and imported libraries, as "a -> b" paths in `out`
# for each library in `forbidden` that is reached. An entry of `forbidden` that is no target is a
# library's bare name ("pq"): a link to it by file (libpq.so, libpq.a) or by flag (-lpq) is found.
function(zem_find_links target forbidden out)
  set(found)
  set(seen ${target})
  set(todo ${target})
  set(via_${target} ${target})
  while(todo)
    list(POP_FRONT todo t)
    get_target_property(type ${t} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link MATCHES "^\\$<" OR link IN_LIST seen)
        continue()
      endif()
      if(NOT TARGET ${link})
        get_filename_component(file "${link}" NAME)
        foreach(name IN LISTS forbidden)
          if(NOT TARGET ${name} AND (file MATCHES "^lib${name}\\.(so|a)" OR file STREQUAL "-l${name}"
                                     OR file STREQUAL name))
            list(APPEND found "${via_${t}} -> ${link}")
          endif()
        endforeach()
        continue()
      endif()
      list(APPEND seen ${link})
      set(via_${link} "${via_${t}} -> ${link}")
      if(link IN_LIST forbidden)
        list(APPEND found "${via_${link}}")
      else()
        list(APPEND todo ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Stops the configuration when one of `targets` links one of `forbidden`, saying `what`.
function(zem_refuse_links forbidden what)
  foreach(target IN LISTS ARGN)
    zem_find_links(${target} "${forbidden}" paths)
    if(paths)
      list(JOIN paths "\n  " text)
      message(FATAL_ERROR "${target} ${what}:\n  ${text}")
    endif()
  endforeach()
endfunction()

function(zem_add_layers_check)
  zem_write_layers_manifest()
  # The libraries below the user interface build and run without Qt Widgets.
  zem_refuse_links("Qt6::Widgets;platform_ui" "stands below the user interface but links it"
    platform_script platform_oledb zemvik_database database_tool vbsrun
    base_foundation base_storage base_automation modsql74 modsql74_tests)
  # Only the web module (base/web/browser.h) links the browser engine: the programs and the test
  # programs load it through the module when they show a page, and start without it.
  zem_refuse_links("Qt6::WebEngineCore;Qt6::WebEngineWidgets;zemvik_web"
    "links the browser engine, which only the web module may"
    zemvik zemvik-demo vbsrun zemvik-db zemvik-server mbase74_tests msheet74_tests mcmlib74_tests
    program_workview_tests program_shell_tests)
  # The PostgreSQL client and the crypto library are loaded when first used (database/ondemand.h):
  # a book in a single file starts without them and what they link.
  zem_refuse_links("PostgreSQL::PostgreSQL;OpenSSL::Crypto;OpenSSL::SSL;pq;crypto;ssl"
    "links libpq or OpenSSL, which the database side loads when first used"
    zemvik zemvik-demo vbsrun zemvik-db zemvik-server zemvik_database zemvik_database_tests modsql74_tests
    server_tests database_tool_tests)
  # ... and as built: what the dynamic loader brings in before main().
  add_test(NAME programs_start_without
    COMMAND ${CMAKE_COMMAND} "-DPROGRAMS=$<TARGET_FILE:zemvik>,$<TARGET_FILE:zemvik-db>,$<TARGET_FILE:zemvik-server>"
            -P ${PROJECT_SOURCE_DIR}/cmake/check_start_libraries.cmake)
  add_test(NAME required_packages_listed
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/check_packages.cmake)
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
