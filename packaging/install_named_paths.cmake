# Run by `cmake --install`: fills the installed paths into the desktop entry and the
# manual pages and installs them. The caller sets STARSHARDS_TEMPLATES, STARSHARDS_STAGING,
# STARSHARDS_VERSION and the directories, relative to CMAKE_INSTALL_PREFIX or absolute.

function(starshards_full_path out dir)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

starshards_full_path(launcher "${STARSHARDS_GAMESDIR}/starshards")
starshards_full_path(data_dir "${STARSHARDS_DATAPARENT}/data")
starshards_full_path(doc_dir "${STARSHARDS_DOCDIR}")

# Exec= of a desktop entry: one argument in double quotes, inside which ", `, $ and \
# take a backslash; then the value's own escapes: \ doubled, % doubled.
set(exec "${launcher}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(STARSHARDS_DESKTOP_EXEC "\"${exec}\"")

# A path as one argument of a roff macro: a backslash starts an escape, a plain - may
# print as a hyphen, ' and ` as typographic quotes, a double quote delimits arguments
# and a blank separates them.
function(starshards_roff out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REPLACE "\"" "\\(dq" text "${text}")
    string(REPLACE "'" "\\(aq" text "${text}")
    string(REPLACE "`" "\\(ga" text "${text}")
    string(REPLACE " " "\\ " text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
starshards_roff(STARSHARDS_MAN_DATA_DIR "${data_dir}")
starshards_roff(STARSHARDS_MAN_DOC_DIR "${doc_dir}")

# One staging directory per destination, so that installs into different places at
# the same time do not write each other's files.
string(SHA1 destination "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(staging "${STARSHARDS_STAGING}/${destination}")
configure_file("${STARSHARDS_TEMPLATES}/starshards.desktop.in" "${staging}/starshards.desktop" @ONLY)
configure_file("${STARSHARDS_TEMPLATES}/starshards.6.in" "${staging}/starshards.6" @ONLY)
configure_file("${STARSHARDS_TEMPLATES}/starshards-replay.6.in" "${staging}/starshards-replay.6" @ONLY)

starshards_full_path(applications_dir "${STARSHARDS_APPLICATIONSDIR}")
starshards_full_path(man6_dir "${STARSHARDS_MAN6DIR}")
file(INSTALL DESTINATION "${applications_dir}" TYPE FILE FILES "${staging}/starshards.desktop")
file(INSTALL DESTINATION "${man6_dir}" TYPE FILE FILES "${staging}/starshards.6" "${staging}/starshards-replay.6")
