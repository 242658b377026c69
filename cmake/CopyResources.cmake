# cmake -DFROM=resources -DTO=build/bin -P CopyResources.cmake
# Copies what ships beside the executables, leaving out the theme's sources.
file(COPY ${FROM}/ DESTINATION ${TO} REGEX "/Themes/Vornelka(/.*)?$" EXCLUDE)
