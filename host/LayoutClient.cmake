# Lays out a runnable client folder OUT from the sample folder CLIENT: the host executable HOST in Bin/,
# the component library ENGINE and the service library KZSVC in Bin/Components/. FRESH=ON removes OUT
# first; otherwise the folder's own state (database, logs, users) stays. With SCENARIO (a path inside
# the client folder) the host then runs it, and the script fails when the host does.
#   cmake -DCLIENT=... -DOUT=... -DHOST=... -DENGINE=... -DKZSVC=... [-DFRESH=ON] [-DSCENARIO=...] -P LayoutClient.cmake
foreach(var CLIENT OUT HOST ENGINE KZSVC)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "LayoutClient.cmake: ${var} is not set")
  endif()
endforeach()

if(FRESH)
  file(REMOVE_RECURSE "${OUT}")
endif()
file(COPY "${CLIENT}/" DESTINATION "${OUT}")
file(MAKE_DIRECTORY "${OUT}/Bin/Components")
file(COPY "${HOST}" DESTINATION "${OUT}/Bin")
file(COPY "${ENGINE}" "${KZSVC}" DESTINATION "${OUT}/Bin/Components")

if(DEFINED SCENARIO)
  get_filename_component(host_name "${HOST}" NAME)
  execute_process(COMMAND "${OUT}/Bin/${host_name}" "${OUT}" "${OUT}/${SCENARIO}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "olvex-host ended with ${result}")
  endif()
endif()
