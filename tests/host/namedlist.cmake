add_unit_test(NAME tst_namedlist SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_namedlist.cpp LIBS hostsvc)
