# Deliverables and format families of the data plug-ins.
#
# pinlore_data_plugin(<Name> [TEST_ONLY] [LIBS ...])
#   The deliverable in the calling folder: <Name>_lib, an object library of the folder's *.cpp with its own copy of
#   the framework's objects (unit tests link it), and <Name>.so, which exports only the five functions of the data
#   plug-in interface. Every deliverable is recorded in the global property PINLORE_DATA_DELIVERABLES, which the
#   tests read (a TEST_ONLY module, the tests' own probe, is not a deliverable).
# pinlore_data_family(<name> [LIBS ...])
#   A format family shared by several deliverables: a hidden static library of the calling folder's src/*.cpp with
#   its include/ folder, linking the framework's headers (the deliverable that links it brings the framework).
set(PINLORE_DATA_PLUGIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/data_plugin_exports.map)

function(pinlore_module_flags target)
  # No unique symbols: they would keep the module loaded after dlclose, and its exit would never run.
  target_compile_options(${target} PRIVATE -fno-gnu-unique)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                        POSITION_INDEPENDENT_CODE ON)
  get_target_property(_type ${target} TYPE)
  if(NOT _type STREQUAL "SHARED_LIBRARY")
    pinlore_fuzz_coverage(${target})
  endif()
endfunction()

function(pinlore_data_family name)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} PUBLIC data_plugin_headers ${F_LIBS})
    pinlore_module_flags(${name})
  else()
    # Only shared description constants so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE data_plugin_headers ${F_LIBS})
  endif()
endfunction()

function(pinlore_data_plugin name)
  cmake_parse_arguments(P "TEST_ONLY" "" "LIBS" ${ARGN})
  file(GLOB _own CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name}_lib OBJECT ${_own})
  target_include_directories(${name}_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_lib PUBLIC data_plugin_headers ${P_LIBS})
  # Whoever links the deliverable's objects (its .so, a unit test) links the framework's objects with them.
  target_sources(${name}_lib INTERFACE $<TARGET_OBJECTS:data_plugin_framework>)
  add_dependencies(${name}_lib data_plugin_framework)
  pinlore_module_flags(${name}_lib)

  add_library(${name} SHARED)
  target_link_libraries(${name} PRIVATE ${name}_lib)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined
                      -Wl,--version-script=${PINLORE_DATA_PLUGIN_EXPORTS})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} LINK_DEPENDS ${PINLORE_DATA_PLUGIN_EXPORTS})
  if(NOT P_TEST_ONLY)
    set_property(GLOBAL APPEND PROPERTY PINLORE_DATA_DELIVERABLES ${name})
  endif()
endfunction()
