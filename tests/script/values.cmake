# Tests of the text, variable, number and date commands (included from tests/CMakeLists.txt).
