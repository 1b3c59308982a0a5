# Settings go by their file names only in the settings files and the configuration dialog's field
# table; everything else uses the typed keys of settings/setting_keys.h. Run at every build with
# -DSRC=<the src folder>: another file that reaches for the names fails the build.
file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(allowed "^settings/(settings\\.h|settings_by_name\\.h|settings_files\\.cpp|ui/dlgkonfig\\.cpp)$")
set(found "")
foreach(f IN LISTS sources)
  if(f MATCHES "${allowed}")
    continue()
  endif()
  file(STRINGS ${SRC}/${f} hits REGEX "settings_by_name\\.h|SettingsByName")
  if(hits)
    list(APPEND found ${f})
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "settings read by name outside the settings files and the dialog's field table: ${found}")
endif()
