# pinlore_data_plugin(<Name> [SOURCES ...] [LIBS ...])
# Builds the data plug-in deliverable in the calling folder: <Name>_lib, an object library of the folder's *.cpp,
# the extra SOURCES and its own copy of the data plug-in framework (unit tests link it), and <Name>.so, which
# exports only the five functions of the data plug-in interface.
set(PINLORE_DATA_PLUGIN_DIR ${CMAKE_CURRENT_LIST_DIR}/../common/data_plugin)
set(PINLORE_DATA_PLUGIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/data_plugin_exports.map)

# The framework is compiled once; each deliverable links its own copy of these objects, so every module still
# has its own static state.
function(_pinlore_data_plugin_framework)
  if(TARGET data_plugin_framework)
    return()
  endif()
  file(GLOB _framework CONFIGURE_DEPENDS ${PINLORE_DATA_PLUGIN_DIR}/src/*.cpp)
  add_library(data_plugin_framework OBJECT ${_framework})
  target_include_directories(data_plugin_framework PUBLIC ${PINLORE_DATA_PLUGIN_DIR}/include)
  target_link_libraries(data_plugin_framework PUBLIC platform ui)
  _pinlore_module_flags(data_plugin_framework)
endfunction()

function(_pinlore_module_flags target)
  # No unique symbols: they would keep the module loaded after dlclose, and its exit would never run.
  target_compile_options(${target} PRIVATE -fno-gnu-unique)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

function(pinlore_data_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  _pinlore_data_plugin_framework()
  file(GLOB _own CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name}_lib OBJECT ${_own} ${P_SOURCES})
  target_include_directories(${name}_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_lib PUBLIC data_plugin_framework ${P_LIBS})
  # Whoever links the deliverable's objects (its .so, a unit test) links the framework's objects with them.
  target_sources(${name}_lib INTERFACE $<TARGET_OBJECTS:data_plugin_framework>)
  _pinlore_module_flags(${name}_lib)

  add_library(${name} SHARED)
  target_link_libraries(${name} PRIVATE ${name}_lib)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined
                      -Wl,--version-script=${PINLORE_DATA_PLUGIN_EXPORTS})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} LINK_DEPENDS ${PINLORE_DATA_PLUGIN_EXPORTS})
endfunction()
