# The engine alone with its tests (VornEngineTests), on the framework's core and audio-basics modules only: for a
# processor the plug-in itself is not built for yet. scripts/test-arm64.sh builds it for ARM64 and runs it under
# qemu-user. The golden renders and the reference checks run there as here.
# The framework gives every app its image libraries (the build machine's, through pkg-config); the engine draws
# nothing, and a cross-build has none of them.
if(TARGET pkgconfig_JUCE_IMG_LINUX_DEPS)
    set_target_properties(pkgconfig_JUCE_IMG_LINUX_DEPS PROPERTIES
        INTERFACE_LINK_LIBRARIES "" INTERFACE_INCLUDE_DIRECTORIES "" INTERFACE_LINK_OPTIONS "")
endif()

juce_add_console_app(VornEngineTests PRODUCT_NAME "VornEngineTests")
add_subdirectory(engine)
add_subdirectory(tests/engine)
target_sources(VornEngineTests PRIVATE
    ${VORN_ENGINE_SOURCES}
    ${VORN_ENGINE_TEST_SOURCES}
    plugin/FactoryPresets.cpp
    tests/support/AllocationTrap.cpp
    /usr/src/googletest/googletest/src/gtest_main.cc)
target_include_directories(VornEngineTests PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
# GCC notes, for every std::pair passed by value, that ARM64's calling convention for them changed in GCC 10.
target_compile_options(VornEngineTests PRIVATE -Wno-psabi)
target_compile_definitions(VornEngineTests PRIVATE
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    "VORN_TEST_DATA=\"${CMAKE_SOURCE_DIR}/tests/data\"")

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
target_link_libraries(VornEngineTests PRIVATE
    GTest::gtest
    juce::juce_core
    juce::juce_audio_basics
    juce::juce_recommended_config_flags)
if(VORN_CROSS_DEPS)
    # zlib (which the framework's core links as "z") built for the target by scripts/cross-deps.sh.
    target_include_directories(VornEngineTests PRIVATE "${VORN_CROSS_DEPS}/include")
    target_link_directories(VornEngineTests PRIVATE "${VORN_CROSS_DEPS}/lib")
endif()
