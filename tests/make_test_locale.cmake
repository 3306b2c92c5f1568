# Makes one locale for the tests from the system's locale sources:
#   cmake -DLOCALEDEF=/usr/bin/localedef -DSOURCE=en_US -DCHARSET=UTF-8
#         -DOUTPUT=build/test-locales/en_US.UTF-8 -P make_test_locale.cmake
# The locale is made beside OUTPUT and moved into place whole, so an
# interrupted build never leaves half a locale for the tests to find.
set(partial "${OUTPUT}.partial")
file(REMOVE_RECURSE "${partial}" "${OUTPUT}")
get_filename_component(parent "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${parent}")
execute_process(
  COMMAND "${LOCALEDEF}" -i "${SOURCE}" -f "${CHARSET}" "${partial}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
# localedef exits with 1 after mere warnings: the files it wrote decide.
foreach(category LC_CTYPE LC_COLLATE LC_TIME LC_NUMERIC LC_MONETARY)
  if(NOT EXISTS "${partial}/${category}")
    file(REMOVE_RECURSE "${partial}")
    message(FATAL_ERROR
      "cannot make the test locale ${SOURCE}.${CHARSET} (localedef status ${status}):\n${output}")
  endif()
endforeach()
file(RENAME "${partial}" "${OUTPUT}")
