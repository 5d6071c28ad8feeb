# The GUI-free library: bounded file reading, grammar language, engine with
# its asset reader and image decoder, decision rules, the session's commands and settings, and
# the shader text generator, with the scanner and parser that flex and bison make.
# Included by the main build and by the fuzz build (tests/fuzz), which build
# it with different compilers and sanitizers.
find_package(FLEX REQUIRED)
find_package(BISON 3.0 REQUIRED)
# Asset meshes (glTF, OBJ) are read through Assimp.
find_library(ASSIMP_LIBRARY assimp REQUIRED)
# Images (textures, the images inside assets) are decoded through FreeImage.
find_library(FREEIMAGE_LIBRARY freeimage REQUIRED)
# Footprint files: GeoJSON through nlohmann_json's SAX parser, OpenStreetMap
# through libosmium (headers; its XML through expat, its PBF through zlib),
# longitude and latitude to metres through PROJ.
find_package(nlohmann_json REQUIRED)
find_package(Threads REQUIRED)
find_package(EXPAT REQUIRED)
find_package(ZLIB REQUIRED)
# PROJ is not linked: footprints/local_projection.cpp opens it by its
# soname when a footprint file is first read, so that the runs that read none
# do not load it and the 26 libraries it brings.
find_library(PROJ_LIBRARY proj REQUIRED)
execute_process(COMMAND objdump -p ${PROJ_LIBRARY} OUTPUT_VARIABLE PROJ_HEADERS)
if(NOT PROJ_HEADERS MATCHES "SONAME +([^ \n]+)")
  message(FATAL_ERROR "cannot read the soname of ${PROJ_LIBRARY}")
endif()
set(PROJ_SONAME ${CMAKE_MATCH_1})
# Roofs on footprints: CGAL's straight skeleton (headers alone; its exact
# numbers through GMP and MPFR), included by footprints/straight_skeleton.cpp
# only, which its interval arithmetic wants built with -frounding-math.
find_path(CGAL_INCLUDE_DIR CGAL/Straight_skeleton_builder_2.h REQUIRED)
find_library(GMP_LIBRARY gmp REQUIRED)
find_library(MPFR_LIBRARY mpfr REQUIRED)

get_filename_component(MARROWICK_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
FLEX_TARGET(GrammarScanner ${MARROWICK_ROOT}/grammar/scanner.l ${CMAKE_CURRENT_BINARY_DIR}/scanner.cpp)
BISON_TARGET(GrammarParser ${MARROWICK_ROOT}/grammar/parser.y ${CMAKE_CURRENT_BINARY_DIR}/parser.cpp
             DEFINES_FILE ${CMAKE_CURRENT_BINARY_DIR}/parser.hpp)
ADD_FLEX_BISON_DEPENDENCY(GrammarScanner GrammarParser)

file(GLOB CORE_SOURCES CONFIGURE_DEPENDS
     ${MARROWICK_ROOT}/base/*.cpp ${MARROWICK_ROOT}/footprints/*.cpp ${MARROWICK_ROOT}/grammar/*.cpp ${MARROWICK_ROOT}/scene/*.cpp ${MARROWICK_ROOT}/engine/*.cpp
     ${MARROWICK_ROOT}/rules/*.cpp ${MARROWICK_ROOT}/session/*.cpp ${MARROWICK_ROOT}/gpu/shader_generator.cpp)
# The session's files that need a GL context go into the GL library.
set(SESSION_GL_SOURCES ${MARROWICK_ROOT}/session/picture.cpp ${MARROWICK_ROOT}/session/gpu_commands.cpp)
list(REMOVE_ITEM CORE_SOURCES ${SESSION_GL_SOURCES})
list(APPEND CORE_SOURCES ${FLEX_GrammarScanner_OUTPUTS} ${BISON_GrammarParser_OUTPUTS})

# A static library of the core under the given name.
function(marrowick_core_library name)
  add_library(${name} STATIC ${CORE_SOURCES})
  target_include_directories(${name} PUBLIC ${MARROWICK_ROOT} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${ASSIMP_LIBRARY} ${FREEIMAGE_LIBRARY} ${CMAKE_DL_LIBS} EXPAT::EXPAT
                        ZLIB::ZLIB Threads::Threads ${MPFR_LIBRARY} ${GMP_LIBRARY} PRIVATE nlohmann_json::nlohmann_json)
  set_source_files_properties(${MARROWICK_ROOT}/footprints/local_projection.cpp PROPERTIES
                              COMPILE_DEFINITIONS "PROJ_SONAME=\"${PROJ_SONAME}\"")
  set_source_files_properties(${MARROWICK_ROOT}/footprints/straight_skeleton.cpp PROPERTIES
                              COMPILE_OPTIONS -frounding-math COMPILE_DEFINITIONS "CGAL_USE_GMP;CGAL_USE_MPFR")
endfunction()
