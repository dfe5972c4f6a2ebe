# Reads a link map (MAP) and fails when the code of a delay-import stub was
# dropped while its slot stayed: the slot would hold 0, and the function's
# first call would jump there. (A stub dropped with its slot, by
# --gc-sections, is no fault.) The program (TARGET) is removed so that the
# next build links it again.
file(READ ${MAP} text)
string(FIND "${text}" "Discarded input sections" start)
string(FIND "${text}" "Memory Configuration" end)
if(start EQUAL -1 OR end EQUAL -1)
  message(FATAL_ERROR "${MAP}: not a link map of the form this check reads")
endif()
math(EXPR length "${end} - ${start}")
string(SUBSTRING "${text}" ${start} ${length} discarded)
string(SUBSTRING "${text}" ${end} -1 kept)
string(REGEX MATCHALL "\\.text +0x[0-9a-f]+ +0x[0-9a-f]+ [^\n]*_delay\\.a\\([^)]+_s[0-9]+\\.o\\)" stubs "${discarded}")
set(broken)
foreach(stub ${stubs})
  string(REGEX REPLACE ".*\\(([^)]+)\\)$" "\\1" member "${stub}")
  string(FIND "${kept}" "(${member})" at)
  if(NOT at EQUAL -1)
    list(APPEND broken ${member})
  endif()
endforeach()
if(broken)
  file(REMOVE ${TARGET})
  list(JOIN broken "\n  " lines)
  message(FATAL_ERROR "${TARGET}: the linker dropped the code of these delay-import stubs but kept their "
                      "slots, whose calls would jump to address 0:\n  ${lines}")
endif()
