# Run by `cmake --install`: the theme libraries go into the installed program
# folder under a temporary name and are then renamed over the old ones, which
# a running program has mapped; and the program is linked into bin/.
# Given: KESTRAVA_BUILT_THEMES, KESTRAVA_PROGRAM_DIR (relative to the prefix).
set(program "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${KESTRAVA_PROGRAM_DIR}")
file(MAKE_DIRECTORY "${program}/Themes")
foreach(library Vornelka Vornelka_)
  message(STATUS "Installing: ${program}/Themes/${library}.rcc")
  file(COPY_FILE "${KESTRAVA_BUILT_THEMES}/${library}.rcc" "${program}/Themes/${library}.rcc.new")
  file(RENAME "${program}/Themes/${library}.rcc.new" "${program}/Themes/${library}.rcc")
endforeach()
file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
file(CREATE_LINK "../${KESTRAVA_PROGRAM_DIR}/kestrava" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/kestrava" SYMBOLIC)
