/*
 * Checks a binary layout buffer with a FlatBuffers verifier that carries the shared depth and
 * table limits.
 */
#include "bolt/editor-support/layout/format/SlbFormat.h"

namespace studio {

flatbuffers::Verifier makeLayoutVerifier(const uint8_t* data, size_t size) {
    return flatbuffers::Verifier(data, size, kSlbMaxDepth, kSlbMaxTables);
}

bool verifyLayoutBuffer(const uint8_t* data, size_t size) {
    if (data == nullptr || size < sizeof(flatbuffers::uoffset_t) || size > kSlbMaxBufferSize) return false;
    flatbuffers::Verifier verifier = makeLayoutVerifier(data, size);
    // The null identifier tells FlatBuffers to skip the comparison of file identifiers.
    return verifier.VerifyBuffer<SlbRoot>(nullptr);
}

}  // namespace studio
