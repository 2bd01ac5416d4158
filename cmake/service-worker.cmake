# Writes the site's service worker (cmake -P): the template TEMPLATE filled in with the
# files of the site in SITE (FILES, their names separated by commas) and a build name,
# the start of a SHA-256 over each file's name and contents, so that any change of the
# site makes a new worker with a cache of its own. Writes OUTPUT.
string(REPLACE "," ";" names "${FILES}")
set(digest "")
set(quoted "'./'")
foreach(name ${names})
    file(SHA256 "${SITE}/${name}" hash)
    string(APPEND digest "${name} ${hash}\n")
    string(APPEND quoted ", '${name}'")
endforeach()
string(SHA256 build "${digest}")
string(SUBSTRING "${build}" 0 16 STARSHARDS_BUILD)
set(STARSHARDS_SITE_FILES "${quoted}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
