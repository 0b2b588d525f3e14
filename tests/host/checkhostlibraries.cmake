# SPDX-License-Identifier: AGPL-3.0-or-later
# Fails unless the shipped binaries keep their promises: no QtTest in folio or a host library;
# every host library exports only names its headers mark with an export macro (and the
# standard library's template instances); the fixture writer and MuPDF stay out of libhost_pdf's
# exports; only host/pdf/engine includes MuPDF.
cmake_minimum_required(VERSION 3.16)
# -DBIN=<folder of the binaries> -DSOURCE=<the repository>

# Names the headers export: classes (with their members) and free functions.
file(GLOB_RECURSE headers ${SOURCE}/host/*.h)
set(exported "")
foreach(header IN LISTS headers)
    file(STRINGS ${header} lines REGEX "HOST_[A-Z]+_EXPORT")
    foreach(line IN LISTS lines)
        if(line MATCHES "^(class|struct) HOST_[A-Z]+_EXPORT ([A-Za-z_0-9]+)")
            list(APPEND exported ${CMAKE_MATCH_2})
        elseif(line MATCHES "^HOST_[A-Z]+_EXPORT [^(]* \\**([A-Za-z_0-9]+)\\(")
            list(APPEND exported ${CMAKE_MATCH_1})
        endif()
    endforeach()
endforeach()

file(GLOB libraries ${BIN}/libhost_*.so)
foreach(binary ${BIN}/folio ${libraries})
    execute_process(COMMAND readelf -d ${binary} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "readelf failed on ${binary}")
    endif()
    if(out MATCHES "libQt5Test")
        message(FATAL_ERROR "${binary} needs libQt5Test")
    endif()
endforeach()

foreach(library IN LISTS libraries)
    execute_process(COMMAND nm -DC --defined-only ${library} OUTPUT_VARIABLE out
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "nm failed on ${library}")
    endif()
    string(REPLACE "\n" ";" lines "${out}")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
        string(REGEX REPLACE "^(vtable for |typeinfo for |typeinfo name for |VTT for |non-virtual thunk to |virtual thunk to |guard variable for )" "" name "${name}")
        # A template instance of the standard library may be emitted anywhere.
        string(REGEX REPLACE "^(void |bool |int |unsigned long |long |char\\* )" "" owner "${name}")
        string(REGEX MATCH "^[A-Za-z_0-9]+" owner "${owner}")
        # Reserved names are the toolchain's (a sanitizer's __odr_asan markers, say); Qt's own
        # classes can come with type information that UndefinedBehaviorSanitizer's checks need.
        if(name STREQUAL "" OR name MATCHES "^__" OR
           owner MATCHES "^(std|__gnu_cxx|_init|_fini|_edata|_end)$" OR owner MATCHES "^Q[A-Z]")
            continue()
        endif()
        if(NOT owner IN_LIST exported)
            message(FATAL_ERROR "${library} exports ${name}, which no header exports")
        endif()
        if(owner STREQUAL "KPdfFixtures" OR owner MATCHES "^(fz|pdf)_")
            message(FATAL_ERROR "${library} exports ${name}")
        endif()
    endforeach()
endforeach()

file(GLOB_RECURSE sources ${SOURCE}/host/*.cpp ${SOURCE}/host/*.h)
foreach(source IN LISTS sources)
    if(source MATCHES "/host/pdf/engine/")
        continue()
    endif()
    file(STRINGS ${source} includes REGEX "#include <mupdf/")
    if(includes)
        message(FATAL_ERROR "${source} includes MuPDF outside host/pdf/engine")
    endif()
endforeach()
message(STATUS "host libraries ok")
