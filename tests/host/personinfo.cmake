# Help and the person-information add-on. The tests' add-ons live in host
# folders of their own under bin/personinfo-test: one that records what it
# receives, one that lacks the entry.
foreach(variant recording noentry)
  add_library(personinfo_${variant} MODULE ${CMAKE_CURRENT_LIST_DIR}/personinfo_addon.cpp)
  set_target_properties(personinfo_${variant} PROPERTIES
    PREFIX "" OUTPUT_NAME PersonInfoBrowse SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/personinfo-test/${variant}/addons)
endforeach()
target_compile_definitions(personinfo_noentry PRIVATE PERSONINFO_WITHOUT_ENTRY)

add_unit_test(NAME tst_personinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_personinfo.cpp LIBS hostsvc)
add_dependencies(tst_personinfo personinfo_recording personinfo_noentry)
