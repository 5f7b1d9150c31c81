# cmake -DOUTPUT=file "-DPARTS=a;b;c" -P Concatenate.cmake
# Writes the parts one after another, unchanged, and replaces OUTPUT only once all are read.
if(NOT DEFINED OUTPUT OR NOT DEFINED PARTS)
    message(FATAL_ERROR "Concatenate.cmake needs OUTPUT and PARTS")
endif()
file(WRITE "${OUTPUT}.tmp" "")
foreach(part IN LISTS PARTS)
    file(READ "${part}" text)
    file(APPEND "${OUTPUT}.tmp" "${text}")
endforeach()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
