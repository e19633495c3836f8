# Writes OUTPUT, a C++ source that holds the files of INPUT_DIR named in NAMES (separated by
# commas, without ".jpg") as byte arrays behind TestPicture(name).
set(content "// Generated from jpeg/tests/data by EmbedPictures.cmake.\n#include \"jpeg/tests/TestPictures.h\"\n\n#include <map>\n#include <stdexcept>\n\nnamespace QuillmarkTest {\n\nconst std::vector<std::uint8_t>& TestPicture(const std::string& name)\n{\n    static const std::map<std::string, std::vector<std::uint8_t>> pictures = {\n")
string(REPLACE "," ";" names "${NAMES}")
foreach(name IN LISTS names)
  file(READ "${INPUT_DIR}/${name}.jpg" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND content "        {\"${name}\", {${bytes}}},\n")
endforeach()
string(APPEND content "    };\n    const auto found = pictures.find(name);\n    if (found == pictures.end()) {\n        throw std::out_of_range(name);\n    }\n    return found->second;\n}\n\n} // namespace QuillmarkTest\n")
file(WRITE "${OUTPUT}" "${content}")
