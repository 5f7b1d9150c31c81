# cmake -DOUTPUT=file -DFIRST=a -DSECOND=b -P Concatenate.cmake
file(READ "${FIRST}" first)
file(READ "${SECOND}" second)
file(WRITE "${OUTPUT}.tmp" "${first}${second}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
