# Run by CPack before it packs the .deb: turns the program folder it staged under
# opt/ostrel into the lab layout. The program stays in /opt/ostrel, which only root may
# write; its cardtype.txt is root's link into /var/lib/ostrel (made by postinst), the one
# folder the operators may write; the launcher and icons go where desktops look.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(source "${CPACK_VERLOOM_PACKAGING_DIR}")
file(MAKE_DIRECTORY "${root}/usr")
file(RENAME "${root}/opt/ostrel/share" "${root}/usr/share")
file(CREATE_LINK /var/lib/ostrel/cardtype.txt "${root}/opt/ostrel/cardtype.txt" SYMBOLIC)
# file(COPY), not file(INSTALL): CPack's DESTDIR would be put in front of these paths.
file(COPY "${source}/debian/README.Debian" DESTINATION "${root}/usr/share/doc/verloom")
# The copyright file with Verloom's licence terms from their one home, as a Debian licence
# paragraph: each line indented by a space, an empty line as " .".
file(READ "${source}/licence-terms.txt" terms)
string(STRIP "${terms}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms " ${terms}")
file(READ "${source}/debian/copyright" copyright)
string(REPLACE "@VERLOOM_TERMS@" "${terms}" copyright "${copyright}")
file(WRITE "${root}/usr/share/doc/verloom/copyright" "${copyright}")
execute_process(COMMAND gzip -9n -c "${source}/debian/changelog"
                OUTPUT_FILE "${root}/usr/share/doc/verloom/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
file(MAKE_DIRECTORY "${root}/usr/share/lintian/overrides")
file(COPY_FILE "${source}/debian/lintian-overrides" "${root}/usr/share/lintian/overrides/verloom")
# Whoever runs cpack, with whatever umask: folders 0755, files 0644, programs 0755.
execute_process(COMMAND chmod -R u=rwX,go=rX "${root}" COMMAND_ERROR_IS_FATAL ANY)
# The debconf templates, translated: po2debconf merges debian/po into them.
get_filename_component(templates_dir "${CPACK_VERLOOM_TEMPLATES}" DIRECTORY)
file(MAKE_DIRECTORY "${templates_dir}")
# (Relative paths: po2debconf splits a path at its blanks.)
execute_process(COMMAND po2debconf --podir debian/po debian/templates WORKING_DIRECTORY "${source}"
                OUTPUT_FILE "${CPACK_VERLOOM_TEMPLATES}" COMMAND_ERROR_IS_FATAL ANY)
