# Unity builds (CMAKE_UNITY_BUILD=ON: the asan, fuzz and cross-arm64 presets, whose objects serve
# only their own test run, and the tidy preset's compile database, which is never built) compile
# a target's .cpp files several at a time as one file. The files below are compiled on their own:
# their file-local names (anonymous namespace, static) clash with another file's, or they need to
# be the main file. A unity build that fails on a redefinition of a file-local name wants one more
# name here. The default preset and the package build compile every file alone. Files are named
# by their name alone (or a path ending), so that moving a file to another folder keeps it listed.
set(RUBOUT_UNITY_SEPARATE
    # State(), as in sdk/recorder.cpp
    core/log.cpp core/startup_profile.cpp core/trace.cpp haptics.cpp os_links.cpp
    # g_current, as in addressables.cpp
    asset_database.cpp core/world.cpp stand_ins.cpp
    asset_reader.cpp        # Registry() as in core/object.cpp; Printable() as in os_links.cpp
    font_library.cpp        # Lower(), as in os_languages.cpp
    ui/canvas.cpp           # Walk(), as in sdk_config.cpp
    render/device.cpp       # gCurrent, as in preferences.cpp
    particle_system.cpp     # Registry(), as in camera.cpp
    render/text.cpp         # Byte(), as in scene_renderer.cpp
    sdk/publishing.cpp      # kSdk and Record(), as in sdk/channel.cpp; Run() as in preferences.cpp
    lumo_sdk.cpp            # Sdk(), as in ovrin_sdk.cpp
    loader_test.cpp         # its own Settings asset, which another test's engine::Settings hides
    coroutine_test.cpp      # coroutines on file-local types: GCC's -Wsubobject-linkage outside the main file
)

function(rubout_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    rubout_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

if(CMAKE_UNITY_BUILD)
  rubout_targets_below(${CMAKE_SOURCE_DIR} rubout_targets)
  set(rubout_unity_unmatched ${RUBOUT_UNITY_SEPARATE})
  foreach(target IN LISTS rubout_targets)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    if(NOT sources)
      continue()
    endif()
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
      foreach(name IN LISTS RUBOUT_UNITY_SEPARATE)
        string(LENGTH "/${name}" name_length)
        string(LENGTH "${path}" path_length)
        if(path_length LESS name_length)
          continue()
        endif()
        math(EXPR start "${path_length} - ${name_length}")
        string(SUBSTRING "${path}" ${start} -1 ending)
        if(ending STREQUAL "/${name}")
          set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                                      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
          list(REMOVE_ITEM rubout_unity_unmatched ${name})
        endif()
      endforeach()
    endforeach()
  endforeach()
  # Without the tests (the fuzz preset) their files are built by no target: only a build with
  # them can tell a stale name.
  if(rubout_unity_unmatched AND RUBOUT_TESTS)
    message(WARNING "cmake/unity.cmake lists files no target builds: ${rubout_unity_unmatched}")
  endif()
endif()
