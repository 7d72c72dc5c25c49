add_unit_test(NAME tst_fielddefinitions SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fielddefinitions.cpp LIBS hostwidgets hostsvc hostschema)
