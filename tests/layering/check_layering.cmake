# The layering of src/, checked from its include lines:
#
#   cmake -DSOURCE_DIR=<src> -DREADME=<README.md> [-DWIDGETS_DIR=<QtWidgets>]
#         -P check_layering.cmake
#
# The dependency arrows are read from the README's sentence "Dependencies
# point one way: a → b, c → d." Each group of folders may include its own
# folder and any folder of a later group, never one of its own group or of an
# earlier one. The folders below ui (the groups after the one holding ui)
# reach no Qt Widgets header, not even through a header of the project; the
# chart component's widget (CHART_WIDGET_FILES) is the one exception. Fails
# with one line per offending include.

cmake_minimum_required(VERSION 3.22)

if(NOT SOURCE_DIR OR NOT README)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<src> -DREADME=<README.md> [-DWIDGETS_DIR=<dir>] -P check_layering.cmake")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
get_filename_component(_root "${SOURCE_DIR}" NAME)

# The chart component's widget and what builds it: TChart is a QWidget.
set(CHART_WIDGET_FILES chart/tchart.h chart/tchart.cpp chart/chartfactory.cpp)
# Files above ui that still must not reach a widget (the settings layer,
# duradir_settings).
set(WIDGET_FREE_FILES shell/profilefile.h shell/profilefile.cpp shell/settingsfile.h shell/settingsfile.cpp)

# ---- the arrows ------------------------------------------------------------
file(READ "${README}" _readme)
string(REGEX MATCH "Dependencies point one way:([^.]*)\\." _sentence "${_readme}")
if(NOT _sentence)
  message(FATAL_ERROR "${README}: no sentence \"Dependencies point one way: ... .\" to read the arrows from")
endif()
set(_arrows "${CMAKE_MATCH_1}")
string(REGEX REPLACE "[`*\r\n\t ]+" " " _arrows "${_arrows}")
string(STRIP "${_arrows}" _shown_arrows)
string(REPLACE "→" ";" _groups "${_arrows}")
set(_rank 0)
set(_folders)
set(_ui_rank -1)
foreach(_g IN LISTS _groups)
  string(REPLACE "," ";" _members "${_g}")
  foreach(_m IN LISTS _members)
    string(STRIP "${_m}" _m)
    if(_m STREQUAL "")
      message(FATAL_ERROR "${README}: an empty folder name in the arrows \"${_shown_arrows}\"")
    endif()
    set(RANK_${_m} ${_rank})
    list(APPEND _folders ${_m})
    if(_m STREQUAL "ui")
      set(_ui_rank ${_rank})
    endif()
  endforeach()
  math(EXPR _rank "${_rank} + 1")
endforeach()
if(_ui_rank LESS 0)
  message(FATAL_ERROR "${README}: the arrows \"${_shown_arrows}\" name no ui folder")
endif()

# ---- the Qt Widgets headers -------------------------------------------------
# Every header of the installed QtWidgets module, plus the common ones in case
# the module's folder is not given.
set(_widget_headers QApplication QWidget QDialog QMessageBox QFileDialog QLabel QPushButton
    QToolButton QCheckBox QComboBox QSpinBox QDoubleSpinBox QLineEdit QGroupBox QFrame
    QMainWindow QMenu QMenuBar QAction QStatusBar QLayout QBoxLayout QVBoxLayout
    QHBoxLayout QFormLayout QGridLayout QTabWidget QDialogButtonBox QScrollArea QSlider
    QStyle QSplashScreen QRadioButton QButtonGroup QToolBar QSizePolicy QStyleFactory)
if(WIDGETS_DIR AND IS_DIRECTORY "${WIDGETS_DIR}")
  file(GLOB _installed RELATIVE "${WIDGETS_DIR}" "${WIDGETS_DIR}/*")
  list(APPEND _widget_headers ${_installed})
endif()
# QAction lives in QtGui in Qt 6 but is a widget-kit class; keep it listed.

function(is_widget_header name out)
  set(_r FALSE)
  if(name MATCHES "^QtWidgets(/|$)")
    set(_r TRUE)
  else()
    list(FIND _widget_headers "${name}" _i)
    if(_i GREATER -1)
      set(_r TRUE)
    endif()
  endif()
  set(${out} ${_r} PARENT_SCOPE)
endfunction()

# ---- the include lines ------------------------------------------------------
file(GLOB_RECURSE _files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.cpp")
list(SORT _files)
set(_errors)
set(_edges)          # "<file>|<line>|<included file or widget header>|<kind>"
set(_widget_files)   # files that include a Widgets header directly

foreach(_f IN LISTS _files)
  string(REGEX MATCH "^[^/]+" _folder "${_f}")
  if(_f STREQUAL _folder)
    list(APPEND _errors "${_root}/${_f}: lies in no folder of the layering")
    continue()
  endif()
  if(NOT DEFINED RANK_${_folder})
    list(APPEND _errors "${_root}/${_f}: the folder ${_folder} is not in the README's arrows")
    continue()
  endif()
  get_filename_component(_dir "${SOURCE_DIR}/${_f}" DIRECTORY)
  file(READ "${SOURCE_DIR}/${_f}" _text)
  # One list entry per line: characters that mean something to a CMake list
  # are kept out of the way first.
  string(REPLACE ";" "<semi>" _text "${_text}")
  string(REPLACE "[" "<lb>" _text "${_text}")
  string(REPLACE "]" "<rb>" _text "${_text}")
  string(REPLACE "\\" "<bs>" _text "${_text}")
  string(REPLACE "\n" ";" _lines "${_text}")
  set(_n 0)
  foreach(_line IN LISTS _lines)
    math(EXPR _n "${_n} + 1")
    if(NOT _line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
      continue()
    endif()
    set(_delim "${CMAKE_MATCH_1}")
    set(_name "${CMAKE_MATCH_2}")
    set(_shown "\"${_name}\"")
    if(_delim STREQUAL "<")
      set(_shown "<${_name}>")
      is_widget_header("${_name}" _w)
      if(_w)
        list(APPEND _widget_files "${_f}")
        list(APPEND _edges "${_f}|${_n}|${_shown}|widget")
        continue()
      endif()
    endif()
    # Where the include leads: beside the file, else from src/ (the include
    # root of every library). A name that starts with a folder of the
    # layering counts as that folder even when no such file exists.
    set(_target "")
    if(_delim STREQUAL "\"" AND EXISTS "${_dir}/${_name}")
      get_filename_component(_abs "${_dir}/${_name}" ABSOLUTE)
      file(RELATIVE_PATH _target "${SOURCE_DIR}" "${_abs}")
    elseif(EXISTS "${SOURCE_DIR}/${_name}")
      get_filename_component(_abs "${SOURCE_DIR}/${_name}" ABSOLUTE)
      file(RELATIVE_PATH _target "${SOURCE_DIR}" "${_abs}")
    elseif(_name MATCHES "^([^/]+)/")
      if(DEFINED RANK_${CMAKE_MATCH_1})
        set(_target "${_name}")
      endif()
    endif()
    if(_target STREQUAL "" OR _target MATCHES "^\\.\\./")
      continue()   # a system, Qt or generated header
    endif()
    string(REGEX MATCH "^[^/]+" _to "${_target}")
    list(APPEND _edges "${_f}|${_n}|${_target}|project")
    if(_to STREQUAL _folder)
      continue()
    endif()
    if(NOT DEFINED RANK_${_to})
      list(APPEND _errors "${_root}/${_f}:${_n}: ${_shown} leads into ${_to}, a folder not in the README's arrows")
    elseif(NOT RANK_${_to} GREATER RANK_${_folder})
      list(APPEND _errors "${_root}/${_f}:${_n}: ${_folder} may not include ${_to} (${_shown})")
    endif()
  endforeach()
endforeach()

# ---- Qt Widgets below ui ----------------------------------------------------
# The files that reach a Widgets header, directly or through headers of the
# project, found by spreading from the direct ones until nothing changes.
set(_reach ${_widget_files})
list(REMOVE_DUPLICATES _reach)
set(_changed TRUE)
while(_changed)
  set(_changed FALSE)
  foreach(_e IN LISTS _edges)
    string(REPLACE "|" ";" _parts "${_e}")
    list(GET _parts 0 _from)
    list(GET _parts 2 _to)
    list(GET _parts 3 _kind)
    if(NOT _kind STREQUAL "project")
      continue()
    endif()
    list(FIND _reach "${_to}" _i)
    list(FIND _reach "${_from}" _j)
    if(_i GREATER -1 AND _j EQUAL -1)
      list(APPEND _reach "${_from}")
      set(_changed TRUE)
    endif()
  endforeach()
endwhile()

foreach(_e IN LISTS _edges)
  string(REPLACE "|" ";" _parts "${_e}")
  list(GET _parts 0 _from)
  list(GET _parts 1 _n)
  list(GET _parts 2 _to)
  list(GET _parts 3 _kind)
  string(REGEX MATCH "^[^/]+" _folder "${_from}")
  set(_below FALSE)
  if(RANK_${_folder} GREATER _ui_rank)
    set(_below TRUE)
  endif()
  list(FIND WIDGET_FREE_FILES "${_from}" _free)
  if(NOT _below AND _free EQUAL -1)
    continue()
  endif()
  list(FIND CHART_WIDGET_FILES "${_from}" _exempt)
  if(_exempt GREATER -1)
    continue()
  endif()
  set(_where "(${_folder} lies below ui)")
  if(_free GREATER -1)
    set(_where "(the settings layer takes no widget)")
  endif()
  if(_kind STREQUAL "widget")
    list(APPEND _errors "${_root}/${_from}:${_n}: ${_to} is a Qt Widgets header ${_where}")
  else()
    list(FIND _reach "${_to}" _i)
    if(_i GREATER -1)
      list(APPEND _errors "${_root}/${_from}:${_n}: \"${_to}\" brings in Qt Widgets ${_where}")
    endif()
  endif()
endforeach()

list(LENGTH _files _count)
if(_errors)
  list(REMOVE_DUPLICATES _errors)
  list(LENGTH _errors _n)
  string(REPLACE ";" "\n" _report "${_errors}")
  message("${_report}")
  message(FATAL_ERROR "${_n} include(s) break the layering (${_count} files read; arrows ${_shown_arrows})")
endif()
message(STATUS "Layering holds: ${_count} files read; arrows ${_shown_arrows}")
