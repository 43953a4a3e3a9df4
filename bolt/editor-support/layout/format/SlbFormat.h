#pragma once

// The accessors of the binary layout format, generated from SlbLayout.fbs at build time, and the few
// helpers every reader of it shares.

#include <flatbuffers/flatbuffers.h>

#include "bolt/editor-support/layout/format/SlbLayout_generated.h"

namespace studio {

// A node's options table reaches its reader as a plain table; the class name decides its type.
template <class T>
inline const T* optionsAs(const flatbuffers::Table* table) {
    return reinterpret_cast<const T*>(table);
}

// Verifies a node's options table as T, over the verifier of the buffer the table lies in. Readers
// call it from verifyOptions; a table that does not verify is never read.
template <class T>
inline bool verifyOptionsAs(flatbuffers::Verifier& verifier, const flatbuffers::Table* table) {
    return table != nullptr && optionsAs<T>(table)->Verify(verifier);
}

}  // namespace studio

namespace studio {

// Limits every verification of a layout buffer uses: how deep tables may nest and how many a file
// may hold, so that a hostile file cannot make a reader recurse or allocate without bound.
constexpr unsigned kSlbMaxDepth = 128;
constexpr unsigned kSlbMaxTables = 1000000;
constexpr size_t kSlbMaxBufferSize = 64u * 1024u * 1024u;

flatbuffers::Verifier makeLayoutVerifier(const uint8_t* data, size_t size);

// Verifies the outer tables of a binary layout buffer (root, node tree, sprite sheets, timeline).
// Each node's options table is checked only for its bounds here: the reader of its class verifies
// the rest before reading it.
bool verifyLayoutBuffer(const uint8_t* data, size_t size);

}  // namespace studio
