# Tests of the text, variable, number and date commands (included from tests/CMakeLists.txt).
qv_add_test(value_command_tests SOURCES script/ValueCommandsTest.cpp LIBS qvscript)
