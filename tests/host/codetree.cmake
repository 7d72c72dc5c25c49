add_unit_test(NAME tst_codetree SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_codetree.cpp LIBS hostwidgets hostsvc hostschema ui)
