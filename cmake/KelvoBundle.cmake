# The deployable bundle: host, engine and services side by side, the
# application and its assets under data/.
set(KELVO_BUNDLE_DIR "${CMAKE_BINARY_DIR}/bundle")
set(KELVO_BUNDLE_DATA_DIR "${KELVO_BUNDLE_DIR}/data")
set(KELVO_BUNDLE_ASSETS_DIR "${KELVO_BUNDLE_DATA_DIR}/assets")

# Put a target's output straight into the bundle folder.
function(kelvo_bundle_target target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${KELVO_BUNDLE_DIR}"
    LIBRARY_OUTPUT_DIRECTORY "${KELVO_BUNDLE_DIR}"
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
endfunction()

# Copy an asset folder of a package into data/assets/<destination>.
function(kelvo_bundle_assets source destination)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${source}/*")
  set(outputs)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${source}" "${file}")
    set(out "${KELVO_BUNDLE_ASSETS_DIR}/${destination}/${rel}")
    add_custom_command(OUTPUT "${out}" COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "${out}"
                       DEPENDS "${file}" VERBATIM)
    list(APPEND outputs "${out}")
  endforeach()
  string(MAKE_C_IDENTIFIER "assets_${destination}" name)
  add_custom_target(${name} ALL DEPENDS ${outputs})
  # The application reads its assets from the bundle: building it brings them.
  set_property(GLOBAL APPEND PROPERTY KELVO_BUNDLE_ASSET_TARGETS ${name})
endfunction()
