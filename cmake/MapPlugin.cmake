# Deliverables of the map plug-ins.
#
# pinlore_map_plugin(<Name> [LIBS ...])
#   The deliverable in the calling folder: <Name>_lib, an object library of the folder's *.cpp with its own copy
#   of the map framework's objects (unit tests link it), and <Name>.so, which exports only the four functions of
#   the map plug-in interface. Every deliverable is recorded in the global property PINLORE_MAP_DELIVERABLES,
#   which the tests read. The module flags come from pinlore_module_flags (DataPlugin.cmake). A deliverable with
#   a service host below gets it as PINLORE_MAP_SERVICE_HOST (and PINLORE_MAP_QUERY_HOST).
# pinlore_map_family(<name> [LIBS ...])
#   Code several map deliverables share: a hidden static library of the calling folder's src/*.cpp with its
#   include/ folder, linking the web-map base (the deliverable that links it brings the framework).
set(PINLORE_MAP_PLUGIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/map_plugin_exports.map)

# The hosts of the web-map services. They are configuration, not part of a service's description: these are
# invented placeholders to be replaced at configure time (-DPINLORE_MAP_HOST_OSPREY=...); at run time the
# deliverable's registry values ServiceHost and QueryHost (under its "Option\MapPlugin\<GUID>" key) win.
foreach(_service HERON PLOVER EGRET FINCH WREN OSPREY LARK ROBIN STARLING KESTREL)
  string(TOLOWER ${_service} _lower)
  set(PINLORE_MAP_HOST_${_service} "${_lower}.maps.example" CACHE STRING "Host of the ${_lower} map service")
endforeach()
set(PINLORE_MAP_HOST_EGRET_QUERY "query.egret.maps.example" CACHE STRING "Host of Egret's JSON queries")

function(pinlore_map_family name)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC map_plugin_headers map_plugin_ie ${F_LIBS})
  pinlore_module_flags(${name})
endfunction()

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
  string(TOUPPER ${name} _upper)
  if(DEFINED PINLORE_MAP_HOST_${_upper})
    target_compile_definitions(${name}_lib PRIVATE PINLORE_MAP_SERVICE_HOST="${PINLORE_MAP_HOST_${_upper}}")
  endif()
  if(DEFINED PINLORE_MAP_HOST_${_upper}_QUERY)
    target_compile_definitions(${name}_lib PRIVATE PINLORE_MAP_QUERY_HOST="${PINLORE_MAP_HOST_${_upper}_QUERY}")
  endif()

  add_library(${name} SHARED)
  target_link_libraries(${name} PRIVATE ${name}_lib)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined
                      -Wl,--version-script=${PINLORE_MAP_PLUGIN_EXPORTS})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} LINK_DEPENDS ${PINLORE_MAP_PLUGIN_EXPORTS})
  set_property(GLOBAL APPEND PROPERTY PINLORE_MAP_DELIVERABLES ${name})
endfunction()
