# pinlore_data_plugin(<Name> [SOURCES ...] [LIBS ...])
# Builds the data plug-in deliverable in the calling folder: <Name>_lib, an object library of the folder's *.cpp,
# the extra SOURCES and its own copy of the data plug-in framework (unit tests link it), and <Name>.so, which
# exports only the five functions of the data plug-in interface.
set(PINLORE_DATA_PLUGIN_DIR ${CMAKE_CURRENT_LIST_DIR}/../common/data_plugin)
set(PINLORE_DATA_PLUGIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/data_plugin_exports.map)

function(pinlore_data_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  file(GLOB _own CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB _framework CONFIGURE_DEPENDS ${PINLORE_DATA_PLUGIN_DIR}/src/*.cpp)
  add_library(${name}_lib OBJECT ${_own} ${P_SOURCES} ${_framework})
  target_include_directories(${name}_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PINLORE_DATA_PLUGIN_DIR}/include)
  target_link_libraries(${name}_lib PUBLIC platform ui ${P_LIBS})
  # No unique symbols: they would keep the module loaded after dlclose, and its exit would never run.
  target_compile_options(${name}_lib PRIVATE -fno-gnu-unique)
  set_target_properties(${name}_lib PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  add_library(${name} SHARED)
  target_link_libraries(${name} PRIVATE ${name}_lib)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined
                      -Wl,--version-script=${PINLORE_DATA_PLUGIN_EXPORTS})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name} LINK_DEPENDS ${PINLORE_DATA_PLUGIN_EXPORTS})
endfunction()
