# labgen's messages in the user's language (labgen/messages.h): the .po catalogues of po/,
# built into the library as generated sources, so that neither labgen nor the page reads a
# file at run time. Included by labgen/ and by the page's web/.
if(NOT TARGET labgen_messages)
  set(po_source ${PROJECT_SOURCE_DIR}/po/ru.po)
  set(po_embedded ${PROJECT_BINARY_DIR}/generated/russian_catalogue.cpp)
  add_custom_command(
    OUTPUT ${po_embedded}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${po_source} -DOUTPUT=${po_embedded}
            -DSYMBOL=kRussianCatalogue -P ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
    DEPENDS ${po_source} ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
    COMMENT "Building po/ru.po into labgen"
    VERBATIM)
  add_library(labgen_messages STATIC
    ${PROJECT_SOURCE_DIR}/labgen/messages.cpp
    ${PROJECT_SOURCE_DIR}/labgen/po_catalogue.cpp
    ${po_embedded})
  target_link_libraries(labgen_messages PUBLIC lab_options)
endif()
