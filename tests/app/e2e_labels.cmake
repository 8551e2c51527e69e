# The saver's end-to-end tests (their names start with E2e) need an X server: label them e2e so that runs
# without one can leave them out (ctest -LE e2e). Included by ctest after the tests are discovered.
foreach(test ${gk_tests_app_TESTS})
  if(test MATCHES "^E2e")
    set_tests_properties("${test}" PROPERTIES LABELS "app;e2e" RUN_SERIAL TRUE)
  endif()
endforeach()
# The window-device tests draw into real X windows on a server of their own: the same label, so that the
# sanitizer run leaves them out with the saver's (the X11 and GL drivers keep allocations of their own).
foreach(test ${gk_tests_platform_gfx_TESTS})
  if(test MATCHES "^WindowDeviceTest\\.")
    set_tests_properties("${test}" PROPERTIES LABELS "platform_gfx;e2e" RUN_SERIAL TRUE)
  endif()
endforeach()
