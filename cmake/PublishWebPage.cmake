# Puts a web page that has just linked in place (see VorrakaiPublishWebPage in
# cmake/Web.cmake): NAME.wasm, NAME.js and NAME.html from FROM into TO. Each is copied
# beside its place under a temporary name first; only when all three are there do they
# take their names, one rename each, so the page is never seen half old and half new.
#   cmake -DFROM=DIR -DTO=DIR -DNAME=NAME [-DGAME_VERSION=V -DWORKER=web/sw.js -DAPP_FILES=a|b] -P PublishWebPage.cmake
#
# With WORKER (the game's page), the build gets a version of its own: the game's version
# and the start of a digest of every file the page is made of (its three, and APP_FILES,
# already in TO). The page says it (@VORRAKAI_BUILD@ in NAME.html), and the service worker
# is written from WORKER with that version and each file's SHA-256, last of all, so that a
# browser asking for a new worker finds every file of its version already in place.
set(suffixes wasm js html)
file(MAKE_DIRECTORY "${TO}")
foreach(suffix IN LISTS suffixes)
    file(COPY_FILE "${FROM}/${NAME}.${suffix}" "${TO}/.${NAME}.${suffix}.new")
endforeach()
if(WORKER)
    string(REPLACE "|" ";" APP_FILES "${APP_FILES}")
    set(digests "")
    foreach(suffix IN LISTS suffixes)
        file(SHA256 "${TO}/.${NAME}.${suffix}.new" digest)
        string(APPEND digests "${digest}")
    endforeach()
    foreach(name IN LISTS APP_FILES)
        file(SHA256 "${TO}/${name}" digest)
        string(APPEND digests "${digest}")
    endforeach()
    string(SHA256 digest "${digests}")
    string(SUBSTRING "${digest}" 0 12 digest)
    set(build "${GAME_VERSION}-${digest}")
    file(READ "${TO}/.${NAME}.html.new" html)
    string(REPLACE "@VORRAKAI_BUILD@" "${build}" html "${html}")
    file(WRITE "${TO}/.${NAME}.html.new" "${html}")

    set(listed "")
    foreach(pair IN ITEMS "${NAME}.html:.${NAME}.html.new" "${NAME}.js:.${NAME}.js.new" "${NAME}.wasm:.${NAME}.wasm.new")
        string(REPLACE ":" ";" pair "${pair}")
        list(GET pair 0 name)
        list(GET pair 1 copy)
        file(SHA256 "${TO}/${copy}" digest)
        string(APPEND listed "  {name: '${name}', sha256: '${digest}'},\n")
    endforeach()
    foreach(name IN LISTS APP_FILES)
        file(SHA256 "${TO}/${name}" digest)
        string(APPEND listed "  {name: '${name}', sha256: '${digest}'},\n")
    endforeach()
    file(READ "${WORKER}" worker)
    string(REPLACE "@VORRAKAI_BUILD@" "${build}" worker "${worker}")
    string(REPLACE "@VORRAKAI_FILES@" "[\n${listed}]" worker "${worker}")
    file(WRITE "${TO}/.sw.js.new" "${worker}")
endif()
foreach(suffix IN LISTS suffixes)
    file(RENAME "${TO}/.${NAME}.${suffix}.new" "${TO}/${NAME}.${suffix}")
endforeach()
if(WORKER)
    file(RENAME "${TO}/.sw.js.new" "${TO}/sw.js")
endif()
