# Writes the served page after each link, from app/web:
#  - index.html with the sizes of the wasm and the data it downloads (its progress bar, and its
#    check for a file that arrived short) and the build's id;
#  - sw.js, the service worker, with the same id: a new build is a new worker, which caches the
#    new files and drops the old ones;
#  - manifest.webmanifest, with the game's icons when packaging/icons holds them (tools/icons.py
#    renders them from the shop; without them the manifest has none and this says so).
# cmake -DSRC=app/web -DROOT=. -DOUT=build-web/www -P page.cmake
file(SIZE ${OUT}/shopgame.wasm SHOPGAME_WASM_BYTES)
file(SIZE ${OUT}/shopgame.data SHOPGAME_DATA_BYTES)

set(_ids "")
foreach(_f ${OUT}/shopgame.wasm ${OUT}/shopgame.data ${OUT}/shopgame.js ${SRC}/index.html ${SRC}/sw.js)
  file(SHA256 ${_f} _h)
  string(APPEND _ids ${_h})
endforeach()
string(SHA256 _id "${_ids}")
string(SUBSTRING ${_id} 0 16 SHOPGAME_BUILD)

set(SHOPGAME_ICONS "")
set(SHOPGAME_ICON_FILES "")
file(REMOVE_RECURSE ${OUT}/icons)
file(MAKE_DIRECTORY ${OUT}/icons)
foreach(_n 192 512)
  set(_png ${ROOT}/packaging/icons/hicolor/${_n}x${_n}/apps/shopgame.png)
  if(EXISTS ${_png})
    file(COPY_FILE ${_png} ${OUT}/icons/shopgame-${_n}.png)
    if(SHOPGAME_ICONS)
      string(APPEND SHOPGAME_ICONS ",\n    ")
    endif()
    string(APPEND SHOPGAME_ICONS "{ \"src\": \"icons/shopgame-${_n}.png\", \"sizes\": \"${_n}x${_n}\", \"type\": \"image/png\", \"purpose\": \"any\" }")
    string(APPEND SHOPGAME_ICON_FILES ", 'icons/shopgame-${_n}.png'")
  else()
    message(STATUS "web page: no ${_n}x${_n} icon in packaging/icons (tools/icons.py makes them): the manifest goes without it")
  endif()
endforeach()

configure_file(${SRC}/index.html ${OUT}/index.html @ONLY)
configure_file(${SRC}/sw.js ${OUT}/sw.js @ONLY)
configure_file(${SRC}/manifest.webmanifest ${OUT}/manifest.webmanifest @ONLY)
