# Runs "pinhost plugins" with its default folder and checks one line per deliverable with its display name.
execute_process(COMMAND ${PINHOST} plugins OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pinhost plugins failed (${rc}): ${err}")
endif()
set(expected
  "PinloreMapmaker +PinloreMapmaker " "Alder +SONY XYZ " "Birch +KENWOOD XML " "Cedar +its-moNaviPC XML "
  "Dogwood +Panasonic PMF " "Ebony +Ebony " "Aspen +Pioneer V04 " "Ginkgo +ALPINE XML " "Hazel +Pioneer DAT "
  "Juniper +Pioneer PNT 1.01 " "Kapok +Pioneer PNT 1.02 " "Larch +Clarion PNT 550 " "Olive +Olive "
  "Rowan +Clarion PNT 250 " "Sequoia +MioMap CSV " "Teak +Pioneer V03 " "Willow +Pioneer V01 " "Yucca +KENWOOD MEM ")
foreach(line ${expected})
  if(NOT out MATCHES "(^|\n)${line}")
    message(FATAL_ERROR "no line \"${line}\" in:\n${out}")
  endif()
endforeach()
