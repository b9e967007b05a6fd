# cmake -DOUTPUT=header.h "-DIMAGES=a.png;b.png;..." "-DIMAGES_AT_2X=a@2x.png;b@2x.png;..." -P WriteImageHeader.cmake
# Writes one internal-linkage byte array per image, named temp1, temp2, ... in list order, and
# one per twice-size image, named temp1At2x, temp2At2x, ...
set (text "// Generated from resources/images by the build; do not edit.\n#pragma once\n\n")

function (append_image_array image name)
    file (READ "${image}" bytes HEX)
    string (REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
    string (REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
    get_filename_component (fileName "${image}" NAME)
    string (APPEND text "// ${fileName}\nstatic const unsigned char ${name}[] = {\n    ${bytes}\n};\n\n")
    set (text "${text}" PARENT_SCOPE)
endfunction()

set (index 0)

foreach (image IN LISTS IMAGES)
    math (EXPR index "${index} + 1")
    append_image_array ("${image}" "temp${index}")
endforeach()

set (index 0)

foreach (image IN LISTS IMAGES_AT_2X)
    math (EXPR index "${index} + 1")
    append_image_array ("${image}" "temp${index}At2x")
endforeach()

file (WRITE "${OUTPUT}.tmp" "${text}")
file (RENAME "${OUTPUT}.tmp" "${OUTPUT}")
