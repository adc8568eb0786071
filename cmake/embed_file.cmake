# Writes OUTPUT, a header that holds the bytes of INPUT as the array NAME, so that a file of the
# source tree (the window's icon) is built into the program. Run with cmake -P.
file(READ "${INPUT}" bytes HEX)
string(REGEX REPLACE "(..)" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}" "#pragma once\n// Made from ${INPUT} at build time.\n\nnamespace trazolin {\n\n"
     "inline constexpr unsigned char ${NAME}[] = {\n    ${bytes}\n};\n\n} // namespace trazolin\n")
