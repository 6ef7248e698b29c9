# Bundle resources made at build time, beside the files of resources/ that are copied as they are:
#   Montserrat-Bold.TTF, Montserrat-Bold-LICENSE.txt   Montserrat Bold (npm @expo-google-fonts/montserrat)
#                                                      with icon glyphs (Debian fonts-font-awesome)
#   OpenSans-Regular.TTF, OpenSans-Regular-LICENSE.txt Open Sans Regular (Debian fonts-open-sans)
#   101.png                                            the pixel-font strip
#
# quintara_pixel_font_strip(<file_var> <target_var>) does the same for 101.png alone (bundles that
# need no fonts, such as the editor test bundle).
#
# quintara_generated_resources(<files_var> <target_var>) defines the commands (once per build tree)
# and sets <files_var> to the generated files and <target_var> to the target that makes them. Use
# them in the directory that calls it: bundles list the files as RESOURCES and depend on the target.

set(QUINTARA_MONTSERRAT_NPM_VERSION 0.4.2 CACHE STRING "Version of the npm package @expo-google-fonts/montserrat")
set(QUINTARA_MONTSERRAT_BOLD_TTF "" CACHE FILEPATH
  "A Montserrat Bold TTF to use instead of the npm package (QUINTARA_MONTSERRAT_LICENCE then names its licence)")
set(QUINTARA_MONTSERRAT_LICENCE "" CACHE FILEPATH "Licence file of QUINTARA_MONTSERRAT_BOLD_TTF")
set(QUINTARA_ICON_FONT /usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf CACHE FILEPATH
  "Icon font whose glyphs go into Montserrat-Bold (Debian fonts-font-awesome)")
set(QUINTARA_ICON_FONT_LICENCE /usr/share/doc/fonts-font-awesome/copyright CACHE FILEPATH "Licence of the icon font")
set(QUINTARA_OPEN_SANS_TTF /usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf CACHE FILEPATH
  "Open Sans Regular (Debian fonts-open-sans)")
set(QUINTARA_OPEN_SANS_LICENCE /usr/share/doc/fonts-open-sans/copyright /usr/share/common-licenses/Apache-2.0
  CACHE STRING "Licence files of Open Sans, joined into its licence resource")

# A Python 3 that has fontTools: the one CMake finds may be a private interpreter without Debian's
# python3-fonttools, so the system one is tried too.
function(quintara_find_font_python)
  if(QUINTARA_FONT_PYTHON)
    return()
  endif()
  find_package(Python3 COMPONENTS Interpreter QUIET)
  foreach(candidate IN ITEMS ${Python3_EXECUTABLE} /usr/bin/python3)
    execute_process(COMMAND ${candidate} -c "import fontTools.ttLib"
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      set(QUINTARA_FONT_PYTHON ${candidate} CACHE FILEPATH "Python 3 with fontTools, for the font script")
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "No Python 3 with fontTools found (Debian python3-fonttools); set QUINTARA_FONT_PYTHON")
endfunction()

function(quintara_require_file path what)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing: ${what}")
  endif()
endfunction()

function(quintara_pixel_font_strip file_var target_var)
  set(out ${CMAKE_BINARY_DIR}/generated-resources)
  set(${file_var} ${out}/101.png PARENT_SCOPE)
  set(${target_var} quintara_pixel_font_strip PARENT_SCOPE)
  if(TARGET quintara_pixel_font_strip)
    return()
  endif()
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(NOT Python3_EXECUTABLE)
    set(Python3_EXECUTABLE /usr/bin/python3)
  endif()
  set(strip_script ${PROJECT_SOURCE_DIR}/tools/bitmaps/make_pixel_font.py)
  add_custom_command(OUTPUT ${out}/101.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${Python3_EXECUTABLE} ${strip_script} ${out}/101.png
    DEPENDS ${strip_script}
    COMMENT "Making the pixel-font strip (bitmap 101)"
    VERBATIM)
  add_custom_target(quintara_pixel_font_strip DEPENDS ${out}/101.png)
endfunction()

function(quintara_generated_resources files_var target_var)
  set(out ${CMAKE_BINARY_DIR}/generated-resources)
  set(files ${out}/Montserrat-Bold.TTF ${out}/Montserrat-Bold-LICENSE.txt
            ${out}/OpenSans-Regular.TTF ${out}/OpenSans-Regular-LICENSE.txt ${out}/101.png)
  set(${files_var} ${files} PARENT_SCOPE)
  set(${target_var} quintara_generated_resources PARENT_SCOPE)
  if(TARGET quintara_generated_resources)
    return()
  endif()

  quintara_find_font_python()
  quintara_require_file(${QUINTARA_ICON_FONT} "install Debian's fonts-font-awesome or set QUINTARA_ICON_FONT")
  quintara_require_file(${QUINTARA_ICON_FONT_LICENCE} "set QUINTARA_ICON_FONT_LICENCE")
  quintara_require_file(${QUINTARA_OPEN_SANS_TTF} "install Debian's fonts-open-sans or set QUINTARA_OPEN_SANS_TTF")
  foreach(licence IN LISTS QUINTARA_OPEN_SANS_LICENCE)
    quintara_require_file(${licence} "set QUINTARA_OPEN_SANS_LICENCE")
  endforeach()

  if(QUINTARA_MONTSERRAT_BOLD_TTF)
    quintara_require_file(${QUINTARA_MONTSERRAT_BOLD_TTF} "set QUINTARA_MONTSERRAT_BOLD_TTF")
    quintara_require_file("${QUINTARA_MONTSERRAT_LICENCE}" "set QUINTARA_MONTSERRAT_LICENCE")
    set(montserrat ${QUINTARA_MONTSERRAT_BOLD_TTF})
    set(montserrat_licence ${QUINTARA_MONTSERRAT_LICENCE})
    set(montserrat_depends ${montserrat} ${montserrat_licence})
  else()
    # The font package comes from the npm registry into the build tree, once per version; its
    # install scripts are not run.
    find_program(QUINTARA_NPM npm)
    if(NOT QUINTARA_NPM)
      message(FATAL_ERROR "npm is missing (Debian nodejs and npm), or set QUINTARA_MONTSERRAT_BOLD_TTF")
    endif()
    set(npm_prefix ${CMAKE_BINARY_DIR}/npm)
    set(package ${npm_prefix}/node_modules/@expo-google-fonts/montserrat)
    set(montserrat ${package}/700Bold/Montserrat_700Bold.ttf)
    set(montserrat_licence ${package}/LICENSE_FONT)
    set(montserrat_stamp ${npm_prefix}/montserrat-${QUINTARA_MONTSERRAT_NPM_VERSION}.stamp)
    set(montserrat_depends ${montserrat_stamp})
    add_custom_command(OUTPUT ${montserrat_stamp}
      BYPRODUCTS ${montserrat} ${montserrat_licence}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${npm_prefix}
      COMMAND ${QUINTARA_NPM} install --no-save --no-package-lock --no-audit --no-fund --ignore-scripts
              --loglevel=error --prefix ${npm_prefix}
              @expo-google-fonts/montserrat@${QUINTARA_MONTSERRAT_NPM_VERSION}
      COMMAND ${CMAKE_COMMAND} -E touch ${montserrat_stamp}
      COMMENT "Installing @expo-google-fonts/montserrat ${QUINTARA_MONTSERRAT_NPM_VERSION} from npm"
      VERBATIM)
  endif()

  set(font_script ${PROJECT_SOURCE_DIR}/tools/fonts/make_fonts.py)
  add_custom_command(OUTPUT ${out}/Montserrat-Bold.TTF ${out}/Montserrat-Bold-LICENSE.txt
                            ${out}/OpenSans-Regular.TTF ${out}/OpenSans-Regular-LICENSE.txt
    COMMAND ${QUINTARA_FONT_PYTHON} ${font_script}
            --montserrat ${montserrat} --montserrat-licence ${montserrat_licence}
            --icons ${QUINTARA_ICON_FONT} --icons-licence ${QUINTARA_ICON_FONT_LICENCE}
            --open-sans ${QUINTARA_OPEN_SANS_TTF} --open-sans-licence ${QUINTARA_OPEN_SANS_LICENCE}
            --out-dir ${out}
    DEPENDS ${font_script} ${montserrat_depends} ${QUINTARA_ICON_FONT} ${QUINTARA_ICON_FONT_LICENCE}
            ${QUINTARA_OPEN_SANS_TTF} ${QUINTARA_OPEN_SANS_LICENCE}
    COMMENT "Making the bundle fonts with their icon glyphs"
    VERBATIM)

  quintara_pixel_font_strip(strip strip_target)

  # One target makes them; bundles order their copies after it, so that two bundles never run
  # the same command at once.
  add_custom_target(quintara_generated_resources DEPENDS ${out}/Montserrat-Bold.TTF ${out}/Montserrat-Bold-LICENSE.txt
                    ${out}/OpenSans-Regular.TTF ${out}/OpenSans-Regular-LICENSE.txt)
  add_dependencies(quintara_generated_resources ${strip_target})
  # Tests compare the made font with the one it was made from.
  set_property(GLOBAL PROPERTY QUINTARA_MONTSERRAT_SOURCE ${montserrat})
endfunction()
