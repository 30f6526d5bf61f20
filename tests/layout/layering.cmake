# Checks the include rules of the tree and names every line that breaks one:
# - dependencies point one way: conversion -> imagedb -> engine -> platform;
# - outside the engine (its tests aside) only engine/engine.h and the class layer are included.
# Run as: cmake -DROOT=<source tree> -P layering.cmake
set(failures 0)

# check_folder(FOLDER FORBIDDEN_REGEX WHY): every #include line of FOLDER's sources that matches.
function(check_folder folder forbidden why)
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.in)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^#include \"")
    foreach(line ${lines})
      if(line MATCHES "${forbidden}")
        file(RELATIVE_PATH rel ${ROOT} ${source})
        message("${rel}: ${line}: ${why}")
        math(EXPR failures "${failures} + 1")
        set(failures ${failures} PARENT_SCOPE)
      endif()
    endforeach()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

set(engine_internal "#include \"engine/(code4|file4|data4|memo4|expr4|index4)/")
check_folder(platform "#include \"(engine|imagedb|conversion|tools)/" "the platform layer calls nothing above it")
check_folder(engine "#include \"(imagedb|conversion|tools)/" "the engine calls only the platform layer")
check_folder(imagedb "#include \"(conversion|tools)/" "the image database calls only the engine and the platform")
check_folder(imagedb "${engine_internal}" "an engine header other than engine/engine.h")
check_folder(conversion "#include \"tools/" "the conversion service is not built on the tools")
check_folder(conversion "${engine_internal}" "an engine header other than engine/engine.h")
check_folder(tools "${engine_internal}" "an engine header other than engine/engine.h")
check_folder(bench "${engine_internal}" "an engine header other than engine/engine.h")
check_folder(fuzz "${engine_internal}" "an engine header other than engine/engine.h")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) break the layering")
endif()
message("layering: every include follows the rules")
