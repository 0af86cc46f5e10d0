# The search program's look, built into the object library sxappearance whose
# objects every program or test linking sxfiletypes gets (resource objects must be
# linked whole: nothing calls into them, they register themselves at start):
#   :/ICO/Resources/          interface icons: SVGs as drawn, .png/.ico rendered
#                             from resources/ICO/render by sxiconrender, busy.gif
#                             assembled from rendered frames (python3-pil);
#   :/ICO/SXGUI.ico           the window icon;
#   :/Theme/Resources/Theme/  MetroLite.qss and MetroDark.qss, both made from one
#                             template and the colour table, and the control images;
#   :/icons/Resources/mime/   one icon per MIME icon name of shared-mime-info.
set(SX_RES_DIR ${PROJECT_SOURCE_DIR}/resources)
set(SX_RES_OUT ${CMAKE_BINARY_DIR}/resources)
find_program(SX_RES_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
execute_process(COMMAND ${SX_RES_PYTHON} -c "import PIL" RESULT_VARIABLE pil_result
    OUTPUT_QUIET ERROR_QUIET)
if(NOT pil_result EQUAL 0)
    message(FATAL_ERROR "Debian's python3 with python3-pil is needed to build the icons "
        "(run scripts/install-deps.sh).")
endif()
set(SX_MIME_DATABASE /usr/share/mime/packages/freedesktop.org.xml CACHE FILEPATH
    "shared-mime-info's database (the MIME icon names)")

add_executable(sxiconrender ${CMAKE_CURRENT_SOURCE_DIR}/tools/IconRender.cpp)
set_target_properties(sxiconrender PROPERTIES AUTOMOC OFF AUTORCC OFF
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
target_link_libraries(sxiconrender PRIVATE Qt5::Gui Qt5::Svg)

# sx_style_sheet(variant out): fills the template with one column of the table.
function(sx_style_sheet column out)
    file(STRINGS ${SX_RES_DIR}/Theme/ThemeColors.txt rows REGEX "^[a-z]")
    foreach(row IN LISTS rows)
        string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
        list(GET fields 0 name)
        list(GET fields ${column} value)
        if(value STREQUAL "-")
            set(value "")
        elseif(value MATCHES ":")
            string(ASCII 59 semicolon)
            string(APPEND value "${semicolon}")
        endif()
        set(${name} "${value}")
    endforeach()
    file(READ ${SX_RES_DIR}/Theme/MetroTheme.qss.in template)
    string(REGEX MATCHALL "@[a-z_]+@" used "${template}")
    foreach(token IN LISTS used)
        string(REPLACE "@" "" name "${token}")
        if(NOT DEFINED ${name})
            message(FATAL_ERROR "MetroTheme.qss.in: no colour ${name} in ThemeColors.txt")
        endif()
    endforeach()
    configure_file(${SX_RES_DIR}/Theme/MetroTheme.qss.in ${out} @ONLY)
endfunction()
sx_style_sheet(1 ${SX_RES_OUT}/Theme/MetroLite.qss)
sx_style_sheet(2 ${SX_RES_OUT}/Theme/MetroDark.qss)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SX_RES_DIR}/Theme/ThemeColors.txt)

# MIME icons: made when the database or the script changes (rcc needs the list).
set(SX_MIME_SCRIPT ${SX_RES_DIR}/mime/GenerateMimeIcons.py)
set(SX_MIME_QRC ${SX_RES_OUT}/mime.qrc)
if(NOT EXISTS ${SX_MIME_QRC} OR ${SX_MIME_SCRIPT} IS_NEWER_THAN ${SX_MIME_QRC}
        OR ${SX_MIME_DATABASE} IS_NEWER_THAN ${SX_MIME_QRC})
    execute_process(COMMAND ${SX_RES_PYTHON} ${SX_MIME_SCRIPT} ${SX_MIME_DATABASE}
            ${SX_RES_OUT}/mime ${SX_MIME_QRC} RESULT_VARIABLE mime_result)
    if(NOT mime_result EQUAL 0)
        message(FATAL_ERROR "The MIME icons could not be made (needs shared-mime-info).")
    endif()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SX_MIME_SCRIPT} ${SX_MIME_DATABASE})

# Raster icons: <name>.svg of ICO/render becomes the name the program asks for.
set(SX_RENDERED
    about.png adv_search_help.png advace_search_guid.png all_sync.png api.png
    bookmark_manager.png books.png browse_32.png clear.png cmd.png copy.png csv.png cut.png
    favourite.png feedback.png file.png find_48.png font.png global.png home.png index_mgr.png
    key.png lock.png minus.png move_to.png new.png recycle.png share.png stop_32.png sync.png
    theme.png translate.png copy_to.ico finish.ico)
set(SX_RES_ENTRIES "")
set(SX_RES_FILES "")
macro(sx_res_entry alias path)
    string(APPEND SX_RES_ENTRIES "    <file alias=\"${alias}\">${path}</file>\n")
    list(APPEND SX_RES_FILES ${path})
endmacro()
foreach(target IN LISTS SX_RENDERED)
    string(REGEX REPLACE "\\.[a-z]+$" "" base ${target})
    set(size 32)
    if(base MATCHES "_([0-9]+)$")
        set(size ${CMAKE_MATCH_1})
    endif()
    add_custom_command(OUTPUT ${SX_RES_OUT}/ICO/${target}
        COMMAND sxiconrender ${SX_RES_DIR}/ICO/render/${base}.svg ${SX_RES_OUT}/ICO/${target} ${size}
        DEPENDS sxiconrender ${SX_RES_DIR}/ICO/render/${base}.svg VERBATIM)
    sx_res_entry(ICO/Resources/${target} ${SX_RES_OUT}/ICO/${target})
endforeach()
add_custom_command(OUTPUT ${SX_RES_OUT}/ICO/SXGUI.ico
    COMMAND sxiconrender ${SX_RES_DIR}/ICO/render/SXGUI.svg ${SX_RES_OUT}/ICO/SXGUI.ico 64
    DEPENDS sxiconrender ${SX_RES_DIR}/ICO/render/SXGUI.svg VERBATIM)
sx_res_entry(ICO/SXGUI.ico ${SX_RES_OUT}/ICO/SXGUI.ico)
add_custom_command(OUTPUT ${SX_RES_OUT}/Theme/controls/dock.png
    COMMAND sxiconrender ${SX_RES_DIR}/Theme/render/dock.svg ${SX_RES_OUT}/Theme/controls/dock.png 16
    DEPENDS sxiconrender ${SX_RES_DIR}/Theme/render/dock.svg VERBATIM)
sx_res_entry(Theme/Resources/Theme/controls/dock.png ${SX_RES_OUT}/Theme/controls/dock.png)

# busy.gif: twelve frames, one turn.
set(busy_frames "")
foreach(i RANGE 0 11)
    string(LENGTH "${i}" digits)
    set(frame ${SX_RES_OUT}/busy/frame${i}.png)
    if(digits EQUAL 1)
        set(frame ${SX_RES_OUT}/busy/frame0${i}.png)
    endif()
    list(APPEND busy_frames ${frame})
endforeach()
add_custom_command(OUTPUT ${SX_RES_OUT}/ICO/busy.gif
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SX_RES_OUT}/busy
    COMMAND sxiconrender --frames 12 ${SX_RES_DIR}/ICO/render/busy.svg ${SX_RES_OUT}/busy/frame 32
    COMMAND ${SX_RES_PYTHON} ${SX_RES_DIR}/ICO/render/MakeBusyGif.py ${SX_RES_OUT}/ICO/busy.gif
        ${busy_frames}
    DEPENDS sxiconrender ${SX_RES_DIR}/ICO/render/busy.svg ${SX_RES_DIR}/ICO/render/MakeBusyGif.py
    VERBATIM)
sx_res_entry(ICO/Resources/busy.gif ${SX_RES_OUT}/ICO/busy.gif)

file(GLOB SX_ICO_SVGS CONFIGURE_DEPENDS ${SX_RES_DIR}/ICO/*.svg ${SX_RES_DIR}/ICO/*.html)
foreach(path IN LISTS SX_ICO_SVGS)
    get_filename_component(name ${path} NAME)
    sx_res_entry(ICO/Resources/${name} ${path})
endforeach()
file(GLOB SX_CONTROL_SVGS CONFIGURE_DEPENDS ${SX_RES_DIR}/Theme/controls/*.svg)
foreach(path IN LISTS SX_CONTROL_SVGS)
    get_filename_component(name ${path} NAME)
    sx_res_entry(Theme/Resources/Theme/controls/${name} ${path})
endforeach()
sx_res_entry(Theme/Resources/Theme/MetroLite.qss ${SX_RES_OUT}/Theme/MetroLite.qss)
sx_res_entry(Theme/Resources/Theme/MetroDark.qss ${SX_RES_OUT}/Theme/MetroDark.qss)
file(CONFIGURE OUTPUT ${SX_RES_OUT}/appearance.qrc
    CONTENT "<RCC>\n  <qresource prefix=\"/\">\n${SX_RES_ENTRIES}  </qresource>\n</RCC>\n")

qt5_add_resources(SX_APPEARANCE_RCC ${SX_RES_OUT}/appearance.qrc ${SX_MIME_QRC}
)
set_source_files_properties(${SX_APPEARANCE_RCC} PROPERTIES OBJECT_DEPENDS "${SX_RES_FILES}")
add_library(sxappearance OBJECT ${SX_APPEARANCE_RCC})
set_target_properties(sxappearance PROPERTIES AUTOMOC OFF AUTORCC OFF)
target_link_libraries(sxappearance PRIVATE Qt5::Core)
