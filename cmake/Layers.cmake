# gk_layer(NAME DEPS...): an OBJECT library of every .cpp under src/NAME, named gk_NAME.
# Object libraries keep static registrations (class factories) alive: an executable that links a
# layer gets all of its objects, not only those a symbol pulls in.
set(GK_LAYERS "" CACHE INTERNAL "")
function(gk_layer name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX ".*/src/app/main\\.cpp$")
  if(NOT srcs)
    set(stub ${PROJECT_BINARY_DIR}/gk_${name}_empty.cpp)
    file(WRITE ${stub} "// layer ${name} has no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(gk_${name} OBJECT ${srcs})
  target_include_directories(gk_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  foreach(dep ${ARGN})
    target_link_libraries(gk_${name} PUBLIC gk_${dep})
  endforeach()
  if(name STREQUAL "platform")
    target_include_directories(gk_platform SYSTEM PUBLIC ${STB_INCLUDE_DIR})
    target_link_libraries(gk_platform PUBLIC
      PkgConfig::SDL2 PkgConfig::SDL2_MIXER PkgConfig::EPOXY PkgConfig::EGL PkgConfig::FREETYPE
      PkgConfig::FONTCONFIG PkgConfig::HARFBUZZ PkgConfig::FRIBIDI PkgConfig::ICU_UC PkgConfig::ASSIMP PkgConfig::X11 PkgConfig::ZLIB
      PkgConfig::TURBOJPEG PkgConfig::LIBJPEG PkgConfig::PNG PkgConfig::GIO PkgConfig::ALSA PkgConfig::XRANDR PkgConfig::WAYLAND_CLIENT
      nlohmann_json::nlohmann_json
      Threads::Threads m)
  endif()
  set(GK_LAYERS ${GK_LAYERS} ${name} CACHE INTERNAL "")
endfunction()

# gk_link(TARGET [UPTO LAYER]): link every layer (or the layers up to and including LAYER) directly,
# so that the objects of each one land in TARGET.
function(gk_link target)
  cmake_parse_arguments(ARG "" "UPTO" "" ${ARGN})
  target_link_libraries(${target} PRIVATE gk_assets)
  foreach(layer ${GK_LAYERS})
    target_link_libraries(${target} PRIVATE gk_${layer})
    if(ARG_UPTO AND layer STREQUAL ARG_UPTO)
      break()
    endif()
  endforeach()
endfunction()
