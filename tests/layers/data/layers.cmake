# Three made-up layers with both faults: `high` includes `low` without linking it, `spare` links
# `low` without including it.
set(here ${CMAKE_CURRENT_LIST_DIR})
set(VRK_LAYERS "low;high;spare")
set(VRK_low_FOLDER "low")
set(VRK_low_SOURCES "${here}/low/low.h")
set(VRK_low_LINKS "")
set(VRK_high_FOLDER "high")
set(VRK_high_SOURCES "${here}/high/high.cpp")
set(VRK_high_LINKS "")
set(VRK_spare_FOLDER "spare")
set(VRK_spare_SOURCES "${here}/spare/spare.cpp")
set(VRK_spare_LINKS "low")
