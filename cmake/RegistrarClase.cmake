# cmake -DREGISTRO=<registry file> -DCANDADO=<lock file> -DCLASE=<class id> -DMODULO=<module file> -P RegistrarClase.cmake
# Writes (or replaces) the class's line "{class id}=module" in the class
# registry of the program folder, as a module's registration entry point does.
# Modules built at once take turns through the lock file (kept out of the
# program folder).
file(LOCK "${CANDADO}" GUARD PROCESS TIMEOUT 60)
set(lineas "")
if(EXISTS "${REGISTRO}")
  file(STRINGS "${REGISTRO}" lineas)
endif()
string(TOUPPER "${CLASE}" clase)
set(salida "")
foreach(linea IN LISTS lineas)
  string(FIND "${linea}" "=" igual)
  if(igual GREATER 0)
    string(SUBSTRING "${linea}" 0 ${igual} id)
    string(STRIP "${id}" id)
    string(TOUPPER "${id}" id)
    if(id STREQUAL clase)
      continue()
    endif()
  endif()
  string(APPEND salida "${linea}\n")
endforeach()
string(APPEND salida "${clase}=${MODULO}\n")
file(WRITE "${REGISTRO}.tmp" "${salida}")
file(RENAME "${REGISTRO}.tmp" "${REGISTRO}")
file(LOCK "${CANDADO}" RELEASE)
