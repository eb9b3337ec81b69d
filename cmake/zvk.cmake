# Small helpers shared by every folder's CMakeLists.txt.

# Adds each listed folder that has a CMakeLists.txt.
function(zvk_add_subdirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Adds every immediate sub-folder of the current folder that has a CMakeLists.txt.
function(zvk_add_all_subdirs)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# zvk_library(NAME <target> [DIR <folder>] [EXCLUDE <file>...] [LINK <libs>...] [PCH])
# A static library made of every .cpp/.h/.ui file of DIR (default: the current folder,
# not recursive).  Files are picked up by glob so that adding a window needs no edit here.
function(zvk_library)
  cmake_parse_arguments(A "PCH" "NAME;DIR" "EXCLUDE;LINK" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.h ${A_DIR}/*.ui ${A_DIR}/*.qrc)
  foreach(ex IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM srcs ${A_DIR}/${ex})
  endforeach()
  add_library(${A_NAME} STATIC ${srcs})
  target_include_directories(${A_NAME} PUBLIC ${A_DIR})
  set_target_properties(${A_NAME} PROPERTIES AUTOUIC_SEARCH_PATHS ${A_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_LINK})
  if(A_PCH)
    target_precompile_headers(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_widgets.h)
  endif()
endfunction()

# zvk_test(NAME <name> SOURCES <files>... LINK <libs>... [GUI] [TIMEOUT s] [ENV k=v...])
# One test program per unit, registered with CTest.  GUI tests run on the offscreen platform.
function(zvk_test)
  cmake_parse_arguments(A "GUI" "NAME;TIMEOUT" "SOURCES;LINK;ENV" ${ARGN})
  # A test whose sources are still being written is left out (with a note) rather than
  # breaking the configuration of the whole tree.
  foreach(src IN LISTS A_SOURCES)
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      message(STATUS "zvk_test: ${A_NAME} left out, ${src} does not exist")
      # A placeholder target (never built by default, no test) so that the caller's further
      # target_* calls still work.
      set(placeholder ${PROJECT_BINARY_DIR}/zvk_test_placeholder.cpp)
      if(NOT EXISTS ${placeholder})
        file(WRITE ${placeholder} "int main() { return 0; }\n")
      endif()
      add_executable(${A_NAME} EXCLUDE_FROM_ALL ${placeholder})
      return()
    endif()
  endforeach()
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE Qt6::Test ${A_LINK})
  target_compile_definitions(${A_NAME} PRIVATE
    ZVK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZVK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${A_NAME} COMMAND ${A_NAME})
  set(env "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;ZVK_BINARY_DIR=${PROJECT_BINARY_DIR}")
  list(APPEND env ${A_ENV})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${A_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${A_TIMEOUT})
endfunction()
