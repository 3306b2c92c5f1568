# cmake -DINPUT=FILE -DOUTPUT=SOURCE -DNAME=VARIABLE -DHEADER=HEADER -P embed_text.cmake
#
# Writes SOURCE, a C++ file that defines the std::string_view vek::VARIABLE
# (declared in HEADER) as the bytes of FILE, so that a program carries a
# readable file of the source tree in itself.
file(READ "${INPUT}" text)
set(delimiter "embedded_text")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the end of the raw string literal")
endif()
file(WRITE "${OUTPUT}.tmp" "// Made by tools/embed_text.cmake from ${INPUT}.\n"
  "#include \"${HEADER}\"\n\n"
  "const std::string_view vek::${NAME} = R\"${delimiter}(${text})${delimiter}\";\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
