# Deliverables of the map plug-ins.
#
# pinlore_map_plugin(<Name> [LIBS ...])
#   The deliverable in the calling folder: <Name>_lib, an object library of the folder's *.cpp with its own copy
#   of the map framework's objects (unit tests link it), and <Name>.so, which exports only the four functions of
#   the map plug-in interface. Every deliverable is recorded in the global property PINLORE_MAP_DELIVERABLES,
#   which the tests read. The module flags come from pinlore_module_flags (DataPlugin.cmake).
set(PINLORE_MAP_PLUGIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/map_plugin_exports.map)

function(pinlore_map_plugin name)
  cmake_parse_arguments(P "" "" "LIBS" ${ARGN})
  file(GLOB _own CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name}_lib OBJECT ${_own})
  target_include_directories(${name}_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_lib PUBLIC map_plugin_headers ${P_LIBS})
  # Whoever links the deliverable's objects (its .so, a unit test) links the framework's objects with them.
  target_sources(${name}_lib INTERFACE $<TARGET_OBJECTS:map_plugin_framework>)
  add_dependencies(${name}_lib map_plugin_framework)
  pinlore_module_flags(${name}_lib)

  add_library(${name} SHARED)
  target_link_libraries(${name} PRIVATE ${name}_lib)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined
                      -Wl,--version-script=${PINLORE_MAP_PLUGIN_EXPORTS})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} LINK_DEPENDS ${PINLORE_MAP_PLUGIN_EXPORTS})
  set_property(GLOBAL APPEND PROPERTY PINLORE_MAP_DELIVERABLES ${name})
endfunction()
