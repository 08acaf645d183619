# Puts a web page that has just linked in place (see VorrakaiPublishWebPage in
# cmake/Web.cmake): NAME.wasm, NAME.js and NAME.html from FROM into TO. Each is copied
# beside its place under a temporary name first; only when all three are there do they
# take their names, one rename each, so the page is never seen half old and half new.
#   cmake -DFROM=DIR -DTO=DIR -DNAME=NAME -P PublishWebPage.cmake
set(suffixes wasm js html)
file(MAKE_DIRECTORY "${TO}")
foreach(suffix IN LISTS suffixes)
    file(COPY_FILE "${FROM}/${NAME}.${suffix}" "${TO}/.${NAME}.${suffix}.new")
endforeach()
foreach(suffix IN LISTS suffixes)
    file(RENAME "${TO}/.${NAME}.${suffix}.new" "${TO}/${NAME}.${suffix}")
endforeach()
