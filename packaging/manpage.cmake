# SPDX-License-Identifier: AGPL-3.0-or-later
# cmake -DFOLIO=<folio> -DOUTPUT=<folio.1> -DVERSION=<x.y.z> -P manpage.cmake
# The manual page is the text of `folio --help` and `folio run --help`, as they print it.

function(folio_help out)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                            ASAN_OPTIONS=detect_leaks=0 ${FOLIO} ${ARGN}
                    OUTPUT_VARIABLE text RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "folio ${ARGN} failed (${rc})")
    endif()
    # roff: backslashes, minus signs, and lines that would start a request.
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

folio_help(window --help)
folio_help(run run --help)

file(WRITE ${OUTPUT} ".TH FOLIO 1 \"\" \"folioshift ${VERSION}\" \"User Commands\"
.SH NAME
folio \\- a small PDF page editor
.SH SYNOPSIS
.B folio
[\\fIFILE.pdf\\fR]
.br
.B folio run
\\fIACTION\\fR [\\fIoptions\\fR] \\fIIN.pdf\\fR \\-o \\fIOUT.pdf\\fR
.SH DESCRIPTION
.nf
${window}.fi
.SH HEADLESS PAGE COMMANDS
.nf
${run}.fi
.SH SEE ALSO
.BR qpdf (1),
.BR pdftotext (1)
")
