# The engine alone with its tests (VornEngineTests), on the framework's core and audio-basics modules only: for a
# processor the plug-in itself is not built for yet. scripts/test-arm64.sh builds it for ARM64 and runs it under
# qemu-user. The golden renders and the reference checks run there as here.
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
    target_include_directories(VornEngineTests PRIVATE "${VORN_CROSS_DEPS}/include")
    target_link_libraries(VornEngineTests PRIVATE "${VORN_CROSS_DEPS}/lib/libz.a")
endif()
