# Runs every conformance program through vbsrun, then checks vbsrun itself. The checking
# procedures are appended (not prepended) so that line numbers in the programs stay as written.
# The last line says "N passed, 0 failed" only when everything ran and passed; CTest requires that
# line with N > 0, so a run that finds no programs or stops early fails.
file(GLOB programs "${TESTS_DIR}/*.vbs")
file(READ "${TESTS_DIR}/support/check.vbs" support)
file(MAKE_DIRECTORY "${WORK_DIR}")
set(failed 0)
set(passed 0)
foreach(program IN LISTS programs)
  get_filename_component(name "${program}" NAME)
  file(READ "${program}" body)
  file(WRITE "${WORK_DIR}/${name}" "${body}\n${support}")
  execute_process(COMMAND "${VBSRUN}" "${WORK_DIR}/${name}" arg1 "second arg"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
  # A program that stops early without a word exits 0 too: its own count line must be there.
  if(rc EQUAL 0 AND out MATCHES "(^|\n)[0-9]+ passed, 0 failed\n")
    math(EXPR passed "${passed} + 1")
    message(STATUS "${name}: ok")
  else()
    math(EXPR failed "${failed} + 1")
    message("${name}: FAILED (exit ${rc})\n${out}\n${err}")
  endif()
endforeach()
if(failed GREATER 0)
  message(FATAL_ERROR "${passed} passed, ${failed} failed: conformance programs failed")
endif()
if(passed EQUAL 0)
  message(FATAL_ERROR "no conformance programs found in ${TESTS_DIR}")
endif()

# vbsrun itself: an uncaught error, MsgBox on standard output, WScript.Quit with a code.
function(expect_run program expected_rc out_regex err_regex)
  execute_process(COMMAND "${VBSRUN}" "${TESTS_DIR}/support/${program}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc EQUAL expected_rc OR NOT out MATCHES "${out_regex}" OR NOT err MATCHES "${err_regex}")
    message(FATAL_ERROR "${program}: exit ${rc}\nstdout: ${out}\nstderr: ${err}")
  endif()
  if(out MATCHES "not reached")
    message(FATAL_ERROR "${program}: ran past its end\n${out}")
  endif()
  math(EXPR passed "${passed} + 1")
  set(passed ${passed} PARENT_SCOPE)
endfunction()
expect_run(uncaught.vbs 1 "^hello from MsgBox\n$"
           "to stderr\n.*uncaught\\.vbs\\(3, 1\\) VBScript runtime error 11: Division by zero\n$")
expect_run(quit.vbs 3 "^a 1 True\n$" "^$")
# Script files in the system's ANSI code page (no mark, not UTF-8) and in UTF-16 high byte first.
expect_run(cp1251.vbs 0 "^1046 6\n$" "^$")
expect_run(utf16be.vbs 0 "^1046 6\n$" "^$")
expect_run(dataobjects.vbs 0 "^Object Object Object 0\n80040154 The provider 'Nope' is not known\\. Use SQLite, PostgreSQL or Zemvik Server\\.\n$" "^$")
message("${passed} passed, 0 failed")
