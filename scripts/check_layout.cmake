# The layout check: no include in src/ reaches up the layers, however it is spelt.
#
#   cmake -DSRC=<project>/src [-DSTAMP=<file>] -P scripts/check_layout.cmake
#
# The build already refuses "app/job_control.h" from a lower layer (each library sees only the
# folders below it), but a quoted include is looked up beside the including file first, so
# "../app/job_control.h" would be found there. This check resolves every include of every file
# under src/ as the compiler would (beside the file, then from src/) and fails on one that lands
# in a higher layer, in a front-end folder (ui/) from the core, or outside src/. It also fails on
# settings read by name (SettingsByName) outside the settings files and the configuration
# dialog's field table. The build runs it whenever a source changes (target layout_check); STAMP
# is the file it touches when all is well.
cmake_minimum_required(VERSION 3.25)

if(NOT SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<project>/src [-DSTAMP=<file>] -P check_layout.cmake")
endif()
get_filename_component(SRC "${SRC}" ABSOLUTE)

set(layers platform model machine_link settings drawing_files drawing_window machine_operation app)

file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp" "${SRC}/*.def")
list(SORT files)
set(faults "")
foreach(f IN LISTS files)
  string(REGEX MATCH "^[^/]+" own_folder "${f}")
  list(FIND layers "${own_folder}" own)
  if(own LESS 0)
    continue()  # files beside the subsystems (the program's main) may include any layer
  endif()
  string(FIND "${f}" "/ui/" own_ui)
  get_filename_component(dir "${SRC}/${f}" DIRECTORY)
  file(STRINGS "${SRC}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" inc "${line}")
    string(REGEX MATCH "^[^/]+" first "${inc}")
    if(inc MATCHES "^\\.")
      set(target "${dir}/${inc}")
    elseif(EXISTS "${dir}/${inc}")
      set(target "${dir}/${inc}")
    else()
      list(FIND layers "${first}" named)
      if(named LESS 0)
        continue()  # a system or library header
      endif()
      set(target "${SRC}/${inc}")
    endif()
    get_filename_component(target "${target}" ABSOLUTE)
    file(RELATIVE_PATH rel "${SRC}" "${target}")
    set(why "")
    if(rel MATCHES "^\\.\\./")
      set(why "reaches outside src/")
    else()
      string(REGEX MATCH "^[^/]+" to_folder "${rel}")
      list(FIND layers "${to_folder}" to)
      string(FIND "${rel}" "/ui/" to_ui)
      if(to GREATER own)
        set(why "reaches up from ${own_folder} to ${to_folder}")
      elseif(own_ui LESS 0 AND to_ui GREATER_EQUAL 0)
        set(why "reaches from the core into a front-end folder")
      endif()
    endif()
    if(why)
      string(STRIP "${line}" shown)
      string(APPEND faults "  src/${f}: ${shown}  (${why}: src/${rel})\n")
    endif()
  endforeach()
endforeach()

# Settings go by their file names only in the settings files and the configuration dialog's field
# table; everything else reads and writes them through the typed keys of settings/setting_keys.h.
set(by_name_allowed "^settings/(settings\\.h|settings_by_name\\.h|settings_files\\.cpp|ui/dlgkonfig\\.cpp)$")
set(by_name "")
foreach(f IN LISTS files)
  if(f MATCHES "${by_name_allowed}")
    continue()
  endif()
  file(STRINGS "${SRC}/${f}" hits REGEX "settings_by_name\\.h|SettingsByName")
  if(hits)
    string(APPEND by_name "  src/${f}\n")
  endif()
endforeach()
if(by_name)
  message(FATAL_ERROR "Settings read by their file names outside the settings files and the "
          "configuration dialog's field table (use the typed keys of settings/setting_keys.h):\n${by_name}")
endif()

if(faults)
  message(FATAL_ERROR "Includes that break the layers "
          "(platform < model < machine_link < settings < drawing_files < drawing_window "
          "< machine_operation < app; the core never includes a ui/ folder):\n${faults}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
