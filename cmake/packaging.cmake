# Installation layout and the two Debian packages (CPack), built by scripts/package:
#   zvk-appserver  server, zvk-sql, schema scripts, documentation, systemd units, configuration
#   zvk-client     desktop client, its font mapping, menu entry and icon
# Dependencies are computed from the shared libraries the programs link (dpkg-shlibdeps); the
# fonts come from Debian's font packages, nothing of Debian's is bundled.

include(GNUInstallDirs)

if(TARGET zvk-appserver)
  install(TARGETS zvk-appserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT appserver)
endif()
if(TARGET zvk-sql)
  install(TARGETS zvk-sql RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT appserver)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/appserver/schema/sql/ DESTINATION share/zvk-appserver/schema COMPONENT appserver)
install(FILES ${PROJECT_SOURCE_DIR}/docs/server.md ${PROJECT_SOURCE_DIR}/docs/protocol.md
        DESTINATION share/doc/zvk-appserver COMPONENT appserver)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zvk-appserver.service
              ${PROJECT_SOURCE_DIR}/packaging/zvk-appserver-backup.service
              ${PROJECT_SOURCE_DIR}/packaging/zvk-appserver-backup.timer
        DESTINATION lib/systemd/system COMPONENT appserver)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/appserver.conf DESTINATION /etc/zvk
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ COMPONENT appserver)

if(TARGET zvk-client)
  install(TARGETS zvk-client RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/src/shell/fonts/zvk-fonts.conf DESTINATION share/zvk-client/fonts COMPONENT client)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zvk-client.desktop DESTINATION share/applications COMPONENT client)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zvk-client.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT client)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zvk)
set(CPACK_PACKAGE_VENDOR "ZVK")
set(CPACK_PACKAGE_CONTACT "ZVK administrators <zvk-admin@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL appserver client)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)

set(CPACK_DEBIAN_APPSERVER_PACKAGE_NAME zvk-appserver)
set(CPACK_COMPONENT_APPSERVER_DESCRIPTION "ZVK application server\n The application server of the ZVK social-assistance workstation: embedded SQLite databases or SQL Server through ODBC, served over HTTP(S); with zvk-sql, a systemd service and a daily backup timer.")
set(CPACK_DEBIAN_APPSERVER_PACKAGE_DEPENDS "adduser, tdsodbc")
set(CPACK_DEBIAN_APPSERVER_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian-appserver/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian-appserver/prerm
    ${PROJECT_SOURCE_DIR}/packaging/debian-appserver/postrm
    ${PROJECT_SOURCE_DIR}/packaging/debian-appserver/conffiles)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME zvk-client)
set(CPACK_COMPONENT_CLIENT_DESCRIPTION "ZVK desktop client\n The Georgian-language desktop workstation of the ZVK social-assistance administration: applications, allowances, bank transfers, field work, corrections and registers.")
# Qt loads its SQL drivers as plugins (outside tables: SQLite files, ODBC), which shlibdeps cannot see.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-noto-core, fontconfig, libqt6sql6-sqlite, libqt6sql6-odbc")
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "libreoffice-writer | abiword, poppler-utils, xdg-utils")

include(CPack)
