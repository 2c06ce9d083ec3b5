# The VST 3 SDK as Debian ships it inside JUCE's module sources, built into one
# static library. RELEASE=1 keeps the SDK's debug assertions (message boxes) out.
set(VST3_SDK_DIR "/usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK"
    CACHE PATH "Root of the VST 3 SDK sources")

if(NOT EXISTS "${VST3_SDK_DIR}/pluginterfaces/base/funknown.h")
  message(FATAL_ERROR "VST 3 SDK not found at ${VST3_SDK_DIR}; run tools/setup")
endif()

file(GLOB_RECURSE VST3_SDK_SOURCES CONFIGURE_DEPENDS
  "${VST3_SDK_DIR}/pluginterfaces/*.cpp"
  "${VST3_SDK_DIR}/base/*.cpp"
  "${VST3_SDK_DIR}/public.sdk/*.cpp")

add_library(vst3sdk STATIC ${VST3_SDK_SOURCES})
# Our own SDK pieces (sdk/) mirror the SDK's include paths and come first.
target_include_directories(vst3sdk SYSTEM PUBLIC "${PROJECT_SOURCE_DIR}/sdk" "${VST3_SDK_DIR}")
target_compile_definitions(vst3sdk PUBLIC RELEASE=1)
target_compile_options(vst3sdk PRIVATE -w)
target_link_libraries(vst3sdk PUBLIC ole32 uuid)

# The SDK pieces that Debian's package lacks, written for this project (sdk/).
set(VK_SDK_DIR "${PROJECT_SOURCE_DIR}/sdk")
target_sources(vst3sdk PRIVATE
  "${VK_SDK_DIR}/public.sdk/source/vst/vstaudioeffect.cpp"
  "${VK_SDK_DIR}/public.sdk/source/main/pluginfactory.cpp"
  "${VK_SDK_DIR}/public.sdk/source/vst/hosting/parameterchanges.cpp"
  "${VK_SDK_DIR}/pluginterfaces/gui/guiiids.cpp")
# The module entry (DllMain, InitDll, ExitDll) belongs in the module itself, never in
# the library that test programs link: the module target lists these two files.
set(VST3_SDK_DLLMAIN_SOURCE "${VK_SDK_DIR}/public.sdk/source/main/dllmain.cpp")
set(VST3_SDK_WINEXPORT_DEF "${VK_SDK_DIR}/public.sdk/source/main/winexport.def")
