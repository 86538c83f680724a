# Delay-loaded system DLLs: loaded on their first call instead of with the program. Every DLL a
# program imports is loaded, with the DLLs it needs, before the program's first line runs; the
# network ones (WinINet and URL Moniker for the version check, Winsock for libgcrypt) are seldom
# needed and cost start-up time, most under Wine.
#
# kw_delay_import(<var> <lib> <DLL>) sets <var> to an import library for <DLL> whose functions load
# it on first use, made at configure time by dlltool from the functions mingw's lib<lib>.a imports.
# Linked before (or instead of) lib<lib>.a, it takes that library's place.
function(kw_delay_import var lib dll)
  set(dir ${CMAKE_BINARY_DIR}/delay-import)
  set(out ${dir}/lib${lib}-delay.a)
  if(NOT EXISTS ${out})
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${lib}.a
                    OUTPUT_VARIABLE implib OUTPUT_STRIP_TRAILING_WHITESPACE)
    find_program(KW_DLLTOOL NAMES ${KW_MINGW}-dlltool dlltool REQUIRED)
    execute_process(COMMAND ${CMAKE_NM} -g ${implib} OUTPUT_VARIABLE syms RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot read ${implib}")
    endif()
    # A function the DLL exports has both its thunk (T name) and its import slot (I __imp_name);
    # code the library carries itself has no slot and must not be redirected to the DLL.
    string(REGEX MATCHALL " T [A-Za-z0-9_@?$]+" thunks "${syms}")
    string(REGEX MATCHALL " I __imp_[A-Za-z0-9_@?$]+" slots "${syms}")
    list(TRANSFORM thunks REPLACE "^ T " "")
    list(TRANSFORM slots REPLACE "^ I __imp_" "")
    set(def "LIBRARY ${dll}\nEXPORTS\n")
    foreach(name IN LISTS thunks)
      if(name IN_LIST slots)
        string(APPEND def "${name}\n")
      endif()
    endforeach()
    file(MAKE_DIRECTORY ${dir})
    file(WRITE ${dir}/${lib}.def "${def}")
    execute_process(COMMAND ${KW_DLLTOOL} -d ${dir}/${lib}.def -y ${out} -D ${dll} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "dlltool could not make ${out}")
    endif()
  endif()
  set(${var} ${out} PARENT_SCOPE)
endfunction()
