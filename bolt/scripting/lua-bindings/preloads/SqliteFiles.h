#pragma once

namespace bolt {
namespace lua_sqlite3_files {

// The name of the SQLite file layer that "lsqlite3" opens databases with (registered on the first
// call, from any thread), or null for SQLite's default where it cannot be made. It is the default
// layer with one difference: a named file (a database, attached or opened, and its journals) is
// opened only where nothing or a regular file is. A FIFO, a device or a folder in that place is
// refused at once with the engine's one warning for it, as every other reader refuses it, instead
// of stopping the thread in open() (a FIFO opened for reading waits for a writer) or reading a
// device as a database.
const char* vfsName();

}  // namespace lua_sqlite3_files
}  // namespace bolt
