# One static library per subsystem folder. Sources are collected from the
# folder so a new file needs no edit here. A subfolder with a CMakeLists.txt
# of its own is another library and is left out.
function(narv_library_files out dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${ARGN})
  file(GLOB_RECURSE inner LIST_DIRECTORIES false CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  set(kept)
  foreach(path IN LISTS files)
    set(own TRUE)
    foreach(lists IN LISTS inner)
      get_filename_component(sub ${lists} DIRECTORY)
      string(FIND "${path}" "${sub}/" at)
      if(at EQUAL 0)
        set(own FALSE)
      endif()
    endforeach()
    if(own)
      list(APPEND kept ${path})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# EXCLUDE names more sub-folders to leave out.
function(narv_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  narv_library_files(srcs ${dir} ${dir}/*.cpp ${dir}/*.c)
  foreach(sub ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${dir}/${sub}/")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
  endif()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  else()
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY NARV_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY NARV_LIBRARY_DIR_${name} ${dir})
endfunction()

# One test binary per tests/ folder, every *.cpp in it.
# SOURCES adds support files another test folder keeps (fixtures it shares).
function(narv_test name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;ENV;SOURCES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${NARV_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} narv_testsupport GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${name}
    DISCOVERY_TIMEOUT 60)
  # The discovered tests take their properties through a flattened list, so
  # a list-valued property such as the environment would reach them cut to
  # its first entry. A file that ctest reads after the discovered tests sets
  # the whole list on every one of them instead.
  set(env NARV_BACKEND=headless NARV_LANG=en ${ARG_ENV})
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(CONFIGURE OUTPUT ${env_file} @ONLY CONTENT
"if(${name}_TESTS)
  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

# The narv libraries a library links, directly or through others.
function(narv_link_closure out name)
  set(seen)
  set(todo ${name})
  while(todo)
    list(POP_FRONT todo lib)
    if(lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(type ${lib} TYPE)
    set(deps)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${lib} LINK_LIBRARIES)
      if(direct)
        list(APPEND deps ${direct})
      endif()
    endif()
    get_target_property(iface ${lib} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND deps ${iface})
    endif()
    foreach(dep IN LISTS deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      if(dep MATCHES "^narv_" AND TARGET ${dep})
        list(APPEND todo ${dep})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Per library, two checks that it stands on what it links:
# - a program that includes every header of the library and takes in every
#   one of its objects, linked with that library alone (and what it links):
#   a symbol the library uses from a library it does not link fails the build;
# - a test that reads every #include of the library's files and fails when
#   one names a folder of a library it does not link.
function(narv_link_checks)
  get_property(libs GLOBAL PROPERTY NARV_LIBRARIES)
  set(owners)
  foreach(lib IN LISTS libs)
    get_property(dir GLOBAL PROPERTY NARV_LIBRARY_DIR_${lib})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${dir})
    list(APPEND owners "${rel}=${lib}")
  endforeach()
  foreach(lib IN LISTS libs)
    get_property(dir GLOBAL PROPERTY NARV_LIBRARY_DIR_${lib})
    narv_library_files(headers ${dir} ${dir}/*.h)
    narv_library_files(files ${dir} ${dir}/*.h ${dir}/*.cpp ${dir}/*.c)
    narv_link_closure(closure ${lib})

    set(program ${CMAKE_CURRENT_BINARY_DIR}/link_check/${lib}.cpp)
    set(text "// Written by the build: every header of ${lib}.\n")
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${header})
      string(APPEND text "#include \"${rel}\"\n")
    endforeach()
    string(APPEND text "int main() { return 0; }\n")
    file(CONFIGURE OUTPUT ${program} CONTENT "${text}")
    add_executable(link_check_${lib} ${program})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_link_libraries(link_check_${lib} PRIVATE ${lib})
    else()
      target_link_libraries(link_check_${lib} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
      # Headers of the library's own third-party dependencies, which only the
      # platform has.
      target_include_directories(link_check_${lib} PRIVATE $<TARGET_PROPERTY:${lib},INCLUDE_DIRECTORIES>)
      target_compile_definitions(link_check_${lib} PRIVATE $<TARGET_PROPERTY:${lib},COMPILE_DEFINITIONS>)
    endif()

    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/link_check/${lib}.files)
    string(REPLACE ";" "\n" file_lines "${files}")
    file(CONFIGURE OUTPUT ${list_file} CONTENT "${file_lines}\n")
    add_test(NAME link_check.${lib}
      COMMAND ${CMAKE_COMMAND} -DLIBRARY=${lib} -DFILES=${list_file} -DSRC=${PROJECT_SOURCE_DIR}/src
              "-DOWNERS=${owners}" "-DLINKED=${closure}"
              -P ${PROJECT_SOURCE_DIR}/cmake/include_check.cmake)
  endforeach()
endfunction()

# The floors inside the platform, bottom-up (src/README.md describes them): a
# file of a sub-folder includes only its own folder and folders on lower
# floors, so folders on one floor never use each other.
set(NARV_PLATFORM_FLOORS
  core=0 files=1 state=2 gfx=3 audio=3 text=4 movies=4 input=5 backend=6 services=7 runtime=8 testing=8)

function(narv_platform_floors_check)
  add_test(NAME link_check.platform_floors
    COMMAND ${CMAKE_COMMAND} -DDIR=${PROJECT_SOURCE_DIR}/src/platform "-DFLOORS=${NARV_PLATFORM_FLOORS}"
            -P ${PROJECT_SOURCE_DIR}/cmake/platform_floors_check.cmake)
endfunction()
