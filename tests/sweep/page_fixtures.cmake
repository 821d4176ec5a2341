# Writes the worked case's default sweep of stage 1 as the tool writes it, and compares its CSV
# and SVG with the files of web/tests/fixtures, which the page's JavaScript API must give too.
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${TOOL} --stage 1 --csv ${OUT}/worked-sweep.csv --svg ${OUT}/worked-sweep.svg
          ${SOURCE}/examples/worked.case
  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "sepflash-sweep failed with ${status}")
endif()
foreach(name worked-sweep.csv worked-sweep.svg)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name}
                          ${SOURCE}/web/tests/fixtures/${name}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${name} differs from web/tests/fixtures/${name}: the tool's output "
                        "changed; write it there again if the change is meant")
  endif()
endforeach()
