# cmake -DINPUT=<text file> -DOUTPUT=<.cpp> -P embed_text.cmake
# Writes the text file into a C++ raw string literal, byte for byte.
file(READ ${INPUT} content)
set(delimiter "velnaris_text")
string(FIND "${content}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw string delimiter )${delimiter}\"")
endif()
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT}; edit that file, not this one.\n"
  "#include <cstddef>\n\n"
  "namespace resources::detail {\n"
  "extern const char kStringTableText[];\n"
  "extern const std::size_t kStringTableSize;\n"
  "const char kStringTableText[] = R\"${delimiter}(${content})${delimiter}\";\n"
  "const std::size_t kStringTableSize = sizeof(kStringTableText) - 1;\n"
  "}  // namespace resources::detail\n")
