# Writes the served page after each link: index.html with the sizes of the wasm and the data it
# downloads (its progress bar and its check for a file that arrived short).
# cmake -DSRC=app/web -DOUT=build-web/www -P page.cmake
file(SIZE ${OUT}/shopgame.wasm SHOPGAME_WASM_BYTES)
file(SIZE ${OUT}/shopgame.data SHOPGAME_DATA_BYTES)
configure_file(${SRC}/index.html ${OUT}/index.html @ONLY)
