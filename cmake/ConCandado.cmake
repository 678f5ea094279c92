# cmake -DCANDADO=<lock file> -DORDEN=<program> -DARGUMENTO=<argument> -DCARPETA=<folder> -P ConCandado.cmake
# Runs one program while holding the lock file that RegistrarClase.cmake
# takes, so that a module registering itself through its own entry point and
# another registered by the script, built at the same moment, never rewrite
# the class registry over each other (each rewrites the whole file).
file(LOCK "${CANDADO}" GUARD PROCESS TIMEOUT 60)
execute_process(COMMAND "${ORDEN}" "${ARGUMENTO}" WORKING_DIRECTORY "${CARPETA}" RESULT_VARIABLE estado)
file(LOCK "${CANDADO}" RELEASE)
if(NOT estado EQUAL 0)
  message(FATAL_ERROR "${ORDEN} ${ARGUMENTO}: ${estado}")
endif()
