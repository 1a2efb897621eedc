# cmake -DINPUT=FILE -DOUTPUT=SOURCE -DSYMBOL=NAME -P embed_text.cmake: SOURCE defines
# labgen::NAME, the bytes of FILE with a NUL after them, and NAME##Size, their number (the
# NUL not counted). Bytes, not a string literal, so that nothing in FILE needs escaping.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# 16 bytes a line.
string(REGEX REPLACE "(('[^']*',){16})" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUTPUT}.new
  "// Made by cmake/embed_text.cmake from ${INPUT}: do not edit.\n"
  "#include <cstddef>\n\n"
  "namespace labgen {\n\n"
  "extern const char ${SYMBOL}[];\n"
  "extern const std::size_t ${SYMBOL}Size;\n"
  "const char ${SYMBOL}[] = {\n  ${bytes}'\\0'};\n"
  "const std::size_t ${SYMBOL}Size = ${size};\n\n"
  "}  // namespace labgen\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
