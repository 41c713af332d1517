# Copies SRC to DST unless DST exists already (the player's settings are never overwritten).
if(NOT EXISTS "${DST}")
  configure_file("${SRC}" "${DST}" COPYONLY)
endif()
