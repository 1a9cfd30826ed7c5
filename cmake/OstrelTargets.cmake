# Helpers that make one library target of each source folder and one test program of
# each test folder. Sources are collected by glob so that adding a file needs no edit here.

# ostrel_library(<target> [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [EXCLUDE file.cpp ...])
# Builds the .cpp files of the current folder into a static library; the folder above
# src/ is the include root, so headers are included as "platform/paradox/table.h".
function(ostrel_library target)
    cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS;EXCLUDE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    file(GLOB cpp CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
        list(REMOVE_ITEM cpp ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
    endforeach()
    if(cpp)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
        ostrel_warnings(${target})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${target} INTERFACE ${ARG_PUBLIC_LIBS} ${ARG_PRIVATE_LIBS})
    endif()
endfunction()

# ostrel_test(<name> <folder below tests/> [QT] [WINDOWS] LIBS ...)
# One test program per folder; QT gives it the shared main that creates a QApplication
# on the offscreen platform; WINDOWS (implies QT) records the program's message boxes
# instead of showing them and offers a fresh program state (tests/support/).
function(ostrel_test name folder)
    cmake_parse_arguments(ARG "QT;WINDOWS" "" "LIBS" ${ARGN})
    if(ARG_WINDOWS)
        set(ARG_QT TRUE)
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ostrel_test_support GTest::gtest GTest::gmock)
    if(ARG_WINDOWS)
        target_link_libraries(${name} PRIVATE ostrel_test_windows)
    endif()
    if(ARG_QT)
        target_link_libraries(${name} PRIVATE ostrel_test_main_qt)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${name} PRIVATE
        OSTREL_CORPUS_DIR="${OSTREL_CORPUS_DIR}"
        OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        OSTREL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    ostrel_warnings(${name})
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        DISCOVERY_TIMEOUT 60)
endfunction()
