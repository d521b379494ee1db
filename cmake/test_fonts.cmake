# The tests' own fontconfig: the system's rules, but only the font files of the packages in
# scripts/font-packages, so a font package installed for another reason (fonts-noto-mono comes
# with imagemagick and puts its files into the same folder as the emoji font) never changes a
# reference picture. Fonts are accepted by their file and all others rejected by an empty
# pattern: a file name glob would reject the font folders themselves. The test programs point
# FONTCONFIG_FILE at it (tests/support/test_env.cpp).
set(VANTREL_TEST_FONTS_CONF "${CMAKE_BINARY_DIR}/test-fonts/fonts.conf")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/scripts/font-packages")
file(STRINGS "${CMAKE_SOURCE_DIR}/scripts/font-packages" vantrel_font_packages REGEX "^[a-z0-9]")
set(vantrel_font_files "")
foreach(package ${vantrel_font_packages})
  execute_process(COMMAND dpkg-query -L ${package} OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(WARNING "font package ${package} is not installed (scripts/install-deps installs it)")
    continue()
  endif()
  string(REPLACE "\n" ";" files "${listing}")
  foreach(f ${files})
    if(f MATCHES "\\.(ttf|otf|ttc)$" AND EXISTS "${f}")
      string(APPEND vantrel_font_files "      <pattern><patelt name=\"file\"><string>${f}</string></patelt></pattern>\n")
    endif()
  endforeach()
endforeach()
file(WRITE "${VANTREL_TEST_FONTS_CONF}.new" "<?xml version=\"1.0\"?>
<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">
<!-- Written by cmake/test_fonts.cmake from scripts/font-packages. -->
<fontconfig>
  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>
  <selectfont>
    <acceptfont>
${vantrel_font_files}    </acceptfont>
    <rejectfont>
      <pattern></pattern>
    </rejectfont>
  </selectfont>
</fontconfig>
")
# Rewritten only when it changes, so nothing that depends on it rebuilds for nothing.
file(COPY_FILE "${VANTREL_TEST_FONTS_CONF}.new" "${VANTREL_TEST_FONTS_CONF}" ONLY_IF_DIFFERENT)
file(REMOVE "${VANTREL_TEST_FONTS_CONF}.new")
