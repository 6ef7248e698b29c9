# Turns a MODULE library into a Linux VST3 bundle:
#   <OUTPUT_DIRECTORY>/<NAME>.vst3/Contents/<arch>-linux/<NAME>.so  (the file name must match the bundle)
#   <OUTPUT_DIRECTORY>/<NAME>.vst3/Contents/Resources/...            (the RESOURCES files)
#
# quintara_vst3_bundle(<target> [BUNDLE_NAME <name>] [OUTPUT_DIRECTORY <dir>] [RESOURCES <file>...]
#                      [RESOURCE_TARGETS <target>...] [INSTALL])
#
# RESOURCE_TARGETS are the targets that make generated RESOURCES; the copies wait for them.
#
# The module gets the entry points (target vst3entry) and the SDK, exports only the entry points,
# and is linked with -z defs: hosts load modules lazily, so an unresolved symbol would otherwise
# only show when the host calls it. The bundle's path is kept in the target property VST3_BUNDLE.
# With INSTALL, `cmake --install` and the target install_<name>_vst3 copy the bundle into
# QUINTARA_VST3_INSTALL_DIR (the user's ~/.vst3 by default).

set(QUINTARA_VST3_OUTPUT_DIR ${CMAKE_BINARY_DIR}/vst3 CACHE PATH "Folder the built VST3 bundles go to")
set(QUINTARA_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Folder the VST3 bundles are installed into")

# The linker version script that keeps everything but the entry points local.
set(QUINTARA_VST3_EXPORTS ${CMAKE_BINARY_DIR}/vst3module.map CACHE INTERNAL "")
file(CONFIGURE OUTPUT ${QUINTARA_VST3_EXPORTS} CONTENT [=[
{
  global: GetPluginFactory; ModuleEntry; ModuleExit; bundleEntry; bundleExit;
  local: *;
};
]=])

function(quintara_vst3_bundle target)
  cmake_parse_arguments(B "INSTALL" "BUNDLE_NAME;OUTPUT_DIRECTORY" "RESOURCES;RESOURCE_TARGETS" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "MODULE_LIBRARY")
    message(FATAL_ERROR "quintara_vst3_bundle: ${target} is not a MODULE library")
  endif()
  if(NOT B_BUNDLE_NAME)
    set(B_BUNDLE_NAME ${target})
  endif()
  if(NOT B_OUTPUT_DIRECTORY)
    set(B_OUTPUT_DIRECTORY ${QUINTARA_VST3_OUTPUT_DIR})
  endif()
  set(bundle ${B_OUTPUT_DIRECTORY}/${B_BUNDLE_NAME}.vst3)
  set(resources_dir ${bundle}/Contents/Resources)
  file(MAKE_DIRECTORY ${resources_dir})

  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${B_BUNDLE_NAME}
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${bundle}/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    VST3_BUNDLE ${bundle}
    LINK_DEPENDS ${QUINTARA_VST3_EXPORTS})
  target_link_libraries(${target} PRIVATE vst3entry vst3sdk)
  target_link_options(${target} PRIVATE -Wl,-z,defs -Wl,--version-script=${QUINTARA_VST3_EXPORTS})

  set(copied)
  foreach(resource IN LISTS B_RESOURCES)
    get_filename_component(source ${resource} ABSOLUTE)
    get_filename_component(file_name ${resource} NAME)
    add_custom_command(OUTPUT ${resources_dir}/${file_name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${resources_dir}/${file_name}
      DEPENDS ${source}
      COMMENT "Copying ${file_name} into ${B_BUNDLE_NAME}.vst3")
    list(APPEND copied ${resources_dir}/${file_name})
  endforeach()
  if(copied)
    add_custom_target(${target}_resources DEPENDS ${copied})
    if(B_RESOURCE_TARGETS)
      add_dependencies(${target}_resources ${B_RESOURCE_TARGETS})
    endif()
    add_dependencies(${target} ${target}_resources)
  endif()

  if(B_INSTALL)
    install(DIRECTORY ${bundle} DESTINATION ${QUINTARA_VST3_INSTALL_DIR} USE_SOURCE_PERMISSIONS)
    set(installed ${QUINTARA_VST3_INSTALL_DIR}/${B_BUNDLE_NAME}.vst3)
    add_custom_target(install_${B_BUNDLE_NAME}_vst3
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${installed}
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${bundle} ${installed}
      DEPENDS ${target}
      COMMENT "Installing ${B_BUNDLE_NAME}.vst3 into ${QUINTARA_VST3_INSTALL_DIR}"
      VERBATIM)
  endif()
endfunction()
