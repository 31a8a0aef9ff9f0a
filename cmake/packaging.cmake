# Installing like a desktop program: the program, its desktop entry and its
# icon in every size it has, taken from the program's own icon resource, in
# the hicolor theme; and a Debian package of all that (cpack -G DEB).
include(GNUInstallDirs)

add_executable(morvane_icon_pngs packaging/icon_pngs.cpp src/standin/ico.cpp src/offline/png.cpp)
target_include_directories(morvane_icon_pngs PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(morvane_icon_pngs PRIVATE ZLIB::ZLIB)

set(MORVANE_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/icons/stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${MORVANE_ICON_DIR}
  COMMAND morvane_icon_pngs ${CMAKE_SOURCE_DIR}/resources/morvane.ico ${MORVANE_ICON_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/icons/stamp
  DEPENDS morvane_icon_pngs ${CMAKE_SOURCE_DIR}/resources/morvane.ico
  COMMENT "The icon's sizes as PNG pictures")
add_custom_target(morvane_icons ALL DEPENDS ${CMAKE_BINARY_DIR}/icons/stamp)

install(TARGETS morvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/morvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${MORVANE_ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual intro ending in a Mandelbrot zoomer")
set(CPACK_PACKAGE_DESCRIPTION "A short show of software-rendered scenes at 640x480, paced by its own
tracker module, ending in an endless zoom and rotation into the Mandelbrot set
that the cursor keys steer. Without a display it records itself to a video
(morvane --record morvane.mp4).")
set(CPACK_PACKAGE_CONTACT "morvane developers <morvane@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The runtime libraries (SDL2, libxmp, the C++ library) as dpkg-shlibdeps
# reads them from the program itself, and FFmpeg's, which the program loads
# only when it records.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
foreach(library avformat avcodec avutil)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_ENCODING_lib${library}_VERSION}")
  list(APPEND MORVANE_FFMPEG_PACKAGES "lib${library}${major}")
endforeach()
list(JOIN MORVANE_FFMPEG_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_STRIP_FILES ON)
include(CPack)
