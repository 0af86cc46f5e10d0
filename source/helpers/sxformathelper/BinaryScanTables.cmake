# The binary text scan's constant tables (BinaryScanTables.h) are generated at build
# time by scripts/binary-scan/gen_tables.py from the data files beside it. Including
# this file defines SX_BINARY_SCAN_TABLES_CPP, the generated source to compile.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(SX_BINARY_SCAN_DATA "${PROJECT_SOURCE_DIR}/scripts/binary-scan")
set(SX_BINARY_SCAN_TABLES_CPP "${CMAKE_BINARY_DIR}/generated/BinaryScanTables.cpp")
if(NOT TARGET sxbinaryscantables)
    add_custom_command(OUTPUT "${SX_BINARY_SCAN_TABLES_CPP}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated"
        COMMAND Python3::Interpreter "${SX_BINARY_SCAN_DATA}/gen_tables.py" "${SX_BINARY_SCAN_DATA}"
                "${SX_BINARY_SCAN_TABLES_CPP}"
        DEPENDS "${SX_BINARY_SCAN_DATA}/gen_tables.py" "${SX_BINARY_SCAN_DATA}/common-chars.txt"
                "${SX_BINARY_SCAN_DATA}/script-classes.txt" "${SX_BINARY_SCAN_DATA}/pair-weights.txt"
        COMMENT "Generating the binary text scan's tables")
    add_custom_target(sxbinaryscantables DEPENDS "${SX_BINARY_SCAN_TABLES_CPP}")
endif()
set_source_files_properties("${SX_BINARY_SCAN_TABLES_CPP}" PROPERTIES GENERATED TRUE)
