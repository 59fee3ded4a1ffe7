# Runs the data makers so that the default build fills ${CMAKE_BINARY_DIR}/run with the game's own
# data: fonts, texts, textures, splash images, sounds, models with their animations, and the
# scripts (start-up, actors, tokens, levels, worlds). Every output is named by the "output" (and
# "metrics") lines of its description, read here at configure time.
set(QV_RUN ${CMAKE_BINARY_DIR}/run)
set(QV_DATA_SRC ${CMAKE_SOURCE_DIR}/data)
find_path(QV_FONT_DIR DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH)
if(NOT QV_FONT_DIR)
  message(FATAL_ERROR "DejaVu fonts not found: install fonts-dejavu-core")
endif()
set(qv_data_outputs)

# qv_data_outputs_of(<description> <out-var>): the run-folder files a description names; a
# description with "row" lines names its outputs once per row, "$1" to "$9" standing for the row's
# values (tools/common/ToolSupport.h).
function(qv_data_outputs_of desc outvar)
  file(STRINGS ${desc} lines REGEX "^(output|metrics)[ \t]")
  file(STRINGS ${desc} rows REGEX "^row[ \t]")
  if(NOT rows)
    set(rows "row")
  endif()
  set(outs)
  foreach(row ${rows})
    string(REGEX REPLACE "^row[ \t]*" "" values "${row}")
    separate_arguments(values UNIX_COMMAND "${values}")
    foreach(line ${lines})
      string(REGEX REPLACE "^[a-z]+[ \t]+" "" path "${line}")
      string(STRIP "${path}" path)
      set(n 1)
      foreach(value ${values})
        string(REPLACE "$${n}" "${value}" path "${path}")
        math(EXPR n "${n} + 1")
      endforeach()
      list(APPEND outs ${QV_RUN}/${path})
    endforeach()
  endforeach()
  set(${outvar} ${outs} PARENT_SCOPE)
endfunction()

# Fonts first: the image maker writes text with them.
file(GLOB qv_font_descs CONFIGURE_DEPENDS ${QV_DATA_SRC}/fonts/*.txt)
set(qv_font_outputs)
foreach(desc ${qv_font_descs})
  qv_data_outputs_of(${desc} outs)
  add_custom_command(OUTPUT ${outs}
    COMMAND fontmaker --fonts ${QV_FONT_DIR} --out ${QV_RUN} ${desc}
    DEPENDS fontmaker ${desc} VERBATIM)
  list(APPEND qv_font_outputs ${outs})
endforeach()
list(APPEND qv_data_outputs ${qv_font_outputs})

file(GLOB_RECURSE qv_image_descs CONFIGURE_DEPENDS ${QV_DATA_SRC}/images/*.txt)
foreach(desc ${qv_image_descs})
  qv_data_outputs_of(${desc} outs)
  add_custom_command(OUTPUT ${outs}
    COMMAND imagemaker --out ${QV_RUN} ${desc}
    DEPENDS imagemaker ${desc} ${qv_font_outputs} VERBATIM)
  list(APPEND qv_data_outputs ${outs})
endforeach()

file(GLOB_RECURSE qv_sound_descs CONFIGURE_DEPENDS ${QV_DATA_SRC}/sounds/*.txt)
foreach(desc ${qv_sound_descs})
  qv_data_outputs_of(${desc} outs)
  add_custom_command(OUTPUT ${outs}
    COMMAND soundmaker --out ${QV_RUN} ${desc}
    DEPENDS soundmaker ${desc} VERBATIM)
  list(APPEND qv_data_outputs ${outs})
endforeach()

# Language 7: the table and its character script.
add_custom_command(OUTPUT ${QV_RUN}/Data/Scripts/lang7.zln ${QV_RUN}/Data/Scripts/lang7_chars.zsc
  COMMAND langc ${QV_DATA_SRC}/lang/english.txt ${QV_RUN}/Data/Scripts/lang7.zln
          ${QV_RUN}/Data/Scripts/lang7_chars.zsc
  DEPENDS langc ${QV_DATA_SRC}/lang/english.txt VERBATIM)
list(APPEND qv_data_outputs ${QV_RUN}/Data/Scripts/lang7.zln ${QV_RUN}/Data/Scripts/lang7_chars.zsc)

file(GLOB_RECURSE qv_model_descs CONFIGURE_DEPENDS ${QV_DATA_SRC}/models/*.txt)
foreach(desc ${qv_model_descs})
  qv_data_outputs_of(${desc} outs)
  add_custom_command(OUTPUT ${outs}
    COMMAND modelmaker --out ${QV_RUN} ${desc}
    DEPENDS modelmaker ${desc} VERBATIM)
  list(APPEND qv_data_outputs ${outs})
endforeach()

# Scripts, copied as they are with their folders: data/scripts/ into Data/Scripts/ (start-up,
# actors, tokens, levels; the game finds each folder whatever its spelling), data/worlds/ into
# Data/Worlds/.
function(qv_copy_scripts from to)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${QV_DATA_SRC}/${from}/*.zsc)
  set(outs ${qv_data_outputs})
  foreach(src ${srcs})
    file(RELATIVE_PATH rel ${QV_DATA_SRC}/${from} ${src})
    add_custom_command(OUTPUT ${QV_RUN}/${to}/${rel}
      COMMAND ${CMAKE_COMMAND} -E copy ${src} ${QV_RUN}/${to}/${rel}
      DEPENDS ${src} VERBATIM)
    list(APPEND outs ${QV_RUN}/${to}/${rel})
  endforeach()
  set(qv_data_outputs ${outs} PARENT_SCOPE)
endfunction()
qv_copy_scripts(scripts Data/Scripts)
qv_copy_scripts(worlds Data/Worlds)

add_custom_target(qv_data ALL DEPENDS ${qv_data_outputs})
