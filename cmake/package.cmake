# The Debian package, made by CPack from the install rules: configure a release build
# with -DCMAKE_INSTALL_PREFIX=/usr, then `cpack -G DEB` in it (or build the target
# `package`). scripts/package.sh does that and checks the result.
#
# The programs install their own files (app/, cli/, service/) into the folders named
# here; this file installs what belongs to the desktop and to the package as a whole:
# the menu entry, the icon, the AppStream metainfo, the systemd user units and the
# package's documents.
include(GNUInstallDirs)

# ONNX Runtime is the service's alone, and of the one version it was built with: it
# goes to a private folder that the service finds through its run path.
set(SORVANEL_INSTALL_PRIVATE_LIBDIR lib/sorvanel)
# The recognition models, found by the installed service without options.
set(SORVANEL_INSTALL_MODELSDIR ${CMAKE_INSTALL_DATADIR}/sorvanel/models)
# The package's documents: copyright, changelog, the licences of what it bundles.
set(SORVANEL_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/sorvanel)

# The application's identifier: the desktop entry's, the icon's and the metainfo's name.
set(SORVANEL_APP_ID "org.sorvanel.Sorvanel")
# What the local service reads (see picture/), offered to file managers for "Open with".
set(SORVANEL_PICTURE_TYPES image/jpeg image/png image/bmp image/webp image/tiff image/gif)
# How long a service started on demand (by its socket or by the window) stays without
# a request before it ends itself: long enough that a session of work keeps the models
# loaded, short enough that an idle desktop gets its memory back.
set(SORVANEL_IDLE_EXIT_SECONDS 600)

# Who answers for the package. The project has no public address yet: .invalid is the
# name reserved for exactly that, and a distributor sets theirs.
set(SORVANEL_PACKAGE_MAINTAINER "Sorvanel developers <dev@sorvanel.invalid>" CACHE STRING
    "The Maintainer of the Debian package, \"Name <address>\"")
# The Debian revision of the package, raised when the package changes but the program
# does not.
set(SORVANEL_PACKAGE_RELEASE 1)

set(packaging "${PROJECT_SOURCE_DIR}/packaging")
set(generated "${PROJECT_BINARY_DIR}/packaging")

list(JOIN SORVANEL_PICTURE_TYPES ";" SORVANEL_PICTURE_TYPES_DESKTOP)
string(APPEND SORVANEL_PICTURE_TYPES_DESKTOP ";")
set(SORVANEL_PICTURE_TYPES_XML "")
foreach(type IN LISTS SORVANEL_PICTURE_TYPES)
  string(APPEND SORVANEL_PICTURE_TYPES_XML "    <mediatype>${type}</mediatype>\n")
endforeach()
configure_file("${packaging}/sorvanel.desktop.in" "${generated}/${SORVANEL_APP_ID}.desktop" @ONLY)
configure_file("${packaging}/sorvanel.metainfo.xml.in"
               "${generated}/${SORVANEL_APP_ID}.metainfo.xml" @ONLY)
configure_file("${packaging}/sorvanel-service.service.in"
               "${generated}/sorvanel-service.service" @ONLY)
configure_file("${packaging}/sorvanel-service.socket.in" "${generated}/sorvanel-service.socket"
               @ONLY)

install(FILES "${generated}/${SORVANEL_APP_ID}.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${packaging}/sorvanel.svg" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${SORVANEL_APP_ID}.svg)
install(FILES "${generated}/${SORVANEL_APP_ID}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# systemd looks for user units of packages in /usr/lib/systemd/user, whatever the
# architecture's library folder.
install(FILES "${generated}/sorvanel-service.socket" "${generated}/sorvanel-service.service"
        DESTINATION lib/systemd/user)

install(FILES "${packaging}/copyright" DESTINATION ${SORVANEL_INSTALL_DOCDIR})
configure_file("${packaging}/changelog.in" "${generated}/changelog" @ONLY)
sorvanel_install_gzipped("${generated}/changelog" DESTINATION ${SORVANEL_INSTALL_DOCDIR} RENAME changelog.Debian)
# What lintian is told to accept, each with its reason.
install(FILES "${packaging}/lintian-overrides" DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME sorvanel)

# The package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvanel)
set(CPACK_PACKAGE_VENDOR "Sorvanel developers")
set(CPACK_PACKAGE_CONTACT "${SORVANEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns pictures into text, offline")
# The long description, one paragraph a line-block; CPack indents it and marks the
# empty line as Debian's paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sorvanel reads the text in a picture: drop a picture file on its window, or
open one with Sorvanel from the file manager, and the recognised lines appear
in an edit box, ready to correct and copy.

The recognition runs on this computer: sorvanel-service, a local HTTPS
service with PaddleOCR's PP-OCRv4 models on ONNX Runtime, starts on the first
connection through a systemd user socket and ends itself when idle. The
command line sorvanel-ocr recognises files, addresses and standard input.")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SORVANEL_PACKAGE_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; what they load at run time
# is named here: Qt's platform plugins, without which the window cannot open.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${packaging}/postinst;${packaging}/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
# A Debian package lives under /usr; the units and the service's models folder name
# paths under the configured prefix, so a package of another prefix would not work.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/package_config.cmake")
include(CPack)
