# The general libraries the script host preloads for scripts: lua-cjson, lua-zlib, LuaFileSystem and
# LuaSocket come from Debian's Lua 5.1 packages; their LuaSocket script modules are compiled into the
# program as byte arrays, so `require "socket.http"` works without the files on disk. SQLite is the
# system library. See tools/install-deps.sh for the packages.

include(BoltEmbedFiles)

# Prefers the static archive (nothing more to ship), falls back to the shared library.
function(bolt_find_lua_module var stem)
  find_library(${var} NAMES lib${stem}.a ${stem} PATH_SUFFIXES x86_64-linux-gnu aarch64-linux-gnu)
  if(NOT ${var})
    message(FATAL_ERROR "${stem} not found: run tools/install-deps.sh")
  endif()
endfunction()

# bolt_link_lua_extensions(<target>): links the preloaded libraries into <target> and adds the
# generated source that holds LuaSocket's script modules.
function(bolt_link_lua_extensions target)
  bolt_find_lua_module(BOLT_LUA_CJSON_LIBRARY lua5.1-cjson)
  bolt_find_lua_module(BOLT_LUA_ZLIB_LIBRARY lua5.1-zlib)
  bolt_find_lua_module(BOLT_LUA_LFS_LIBRARY lua5.1-filesystem)
  bolt_find_lua_module(BOLT_LUA_SOCKET_LIBRARY lua5.1-socket)
  bolt_find_lua_module(BOLT_LUA_MIME_LIBRARY lua5.1-mime)
  find_package(ZLIB REQUIRED)
  find_package(SQLite3 REQUIRED)
  target_link_libraries(${target} PRIVATE ${BOLT_LUA_CJSON_LIBRARY} ${BOLT_LUA_ZLIB_LIBRARY}
                        ${BOLT_LUA_LFS_LIBRARY} ${BOLT_LUA_SOCKET_LIBRARY} ${BOLT_LUA_MIME_LIBRARY}
                        ZLIB::ZLIB SQLite::SQLite3)

  find_path(BOLT_LUASOCKET_SCRIPT_DIR socket.lua PATHS /usr/share/lua/5.1 NO_DEFAULT_PATH)
  if(NOT BOLT_LUASOCKET_SCRIPT_DIR)
    message(FATAL_ERROR "LuaSocket's script modules (socket.lua) not found: run tools/install-deps.sh")
  endif()
  set(dir ${BOLT_LUASOCKET_SCRIPT_DIR})
  # The order is the order of the preload entries.
  set(entries
      ltn12=${dir}/ltn12.lua
      mime=${dir}/mime.lua
      socket.ftp=${dir}/socket/ftp.lua
      socket.headers=${dir}/socket/headers.lua
      socket.http=${dir}/socket/http.lua
      socket.mbox=${dir}/socket/mbox.lua
      socket.smtp=${dir}/socket/smtp.lua
      socket.tp=${dir}/socket/tp.lua
      socket.url=${dir}/socket/url.lua
      socket=${dir}/socket.lua)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/LuaSocketScripts.cpp)
  bolt_embed_files(OUTPUT ${output} NAMESPACE bolt::lua_extensions SYMBOL kLuaSocketScripts ENTRIES ${entries})
  set_source_files_properties(${output} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${output})
endfunction()
